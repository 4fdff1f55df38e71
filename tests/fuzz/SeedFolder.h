#pragma once
// The seed writers' one argument: the folder they fill, made when missing.

#include <QDir>
#include <QString>

#include <cstdio>
#include <optional>

inline std::optional<QDir> SeedFolder(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return std::nullopt;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "%s: cannot make %s\n", argv[0], argv[1]);
        return std::nullopt;
    }
    return folder;
}
