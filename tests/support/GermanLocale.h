#pragma once
// A German locale for the process, for tests that check numbers are written and read with "."
// whatever the user's locale. Debian compiles no locale but C by default, so de_DE.UTF-8 is
// compiled once per process into a private folder (localedef, LOCPATH). Where that cannot be
// done the test is skipped with the reason instead of running in the C locale.
//
//     const GermanLocale german;
//     if (!german.active()) GTEST_SKIP() << german.reason();

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

class GermanLocale {
public:
    GermanLocale() {
        const std::string& folder = Compiled();
        if (folder.empty()) {
            reason_ = "de_DE.UTF-8 could not be compiled (localedef and the locales package)";
            return;
        }
        setenv("LOCPATH", folder.c_str(), 1);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            reason_ = "de_DE.UTF-8 was compiled but cannot be set";
            return;
        }
        char sample[16];
        std::snprintf(sample, sizeof sample, "%.1f", 0.5);
        if (std::string(sample) != "0,5") {
            reason_ = "the German locale does not write a decimal comma";
            return;
        }
        active_ = true;
    }
    ~GermanLocale() {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    bool active() const { return active_; }
    const std::string& reason() const { return reason_; }

private:
    // The folder holding de_DE.UTF-8; empty when it could not be made.
    static const std::string& Compiled() {
        static QTemporaryDir dir;
        static const std::string folder = [] {
            if (!dir.isValid()) return std::string();
            const QString target = dir.filePath(QStringLiteral("de_DE.UTF-8"));
            const int exit =
                QProcess::execute(QStringLiteral("localedef"),
                                  {QStringLiteral("-i"), QStringLiteral("de_DE"),
                                   QStringLiteral("-f"), QStringLiteral("UTF-8"), target});
            return exit == 0 ? dir.path().toStdString() : std::string();
        }();
        return folder;
    }

    bool active_ = false;
    std::string reason_;
};
