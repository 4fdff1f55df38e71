#pragma once
// The seed writers' one argument: the folder they fill, made when missing; and the one way they
// put a seed into it.

#include <QByteArrayView>
#include <QDir>
#include <QFile>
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

// False, and says so, when the seed cannot be written whole.
inline bool WriteSeed(const QDir& folder, const QString& name, QByteArrayView bytes) {
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    std::fprintf(stderr, "cannot write the seed %s\n", qPrintable(file.fileName()));
    return false;
}
