#pragma once
// A German locale for the process, for tests that check numbers are written and read with "."
// whatever the user's locale. Debian compiles no locale but C by default, so the build compiles
// de_DE.UTF-8 once into a folder of the build tree (the german_locale target, which a test using
// this links) and the process finds it through LOCPATH. Where it was not compiled or cannot be set
// the test is skipped with the reason instead of running in the C locale.
//
//     const GermanLocale german;
//     if (!german.active()) GTEST_SKIP() << german.reason();

#ifndef GERMAN_LOCALE_FOLDER
#error "a test that uses GermanLocale.h links german_locale"
#endif

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

class GermanLocale {
public:
    GermanLocale() {
        setenv("LOCPATH", GERMAN_LOCALE_FOLDER, 1);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            reason_ = "de_DE.UTF-8 cannot be set from " GERMAN_LOCALE_FOLDER + BuildReason();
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
    // What the build said when it could not compile the locale, after ": "; empty when it did.
    static std::string BuildReason() {
        std::ifstream file(GERMAN_LOCALE_FOLDER "/reason.txt");
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        return text.empty() ? std::string() : ": " + text;
    }

    bool active_ = false;
    std::string reason_;
};
