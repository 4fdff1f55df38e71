#pragma once
// The reading side of the profile entry texts: sscanf for the conversions they use, free of the
// process locale and safe on numbers out of range.

#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <variant>

using ScanTarget = std::variant<std::int32_t*, float*>;

// Reads text by format as sscanf does for %d, %X and %f: a blank in the format skips any run of
// white space (also none), each conversion skips white space first, and every other format
// character must match the next character of the text. Scanning stops at the first mismatch and at
// a number that does not fit its target (a float that is not finite counts as not fitting); the
// targets not reached keep their values. Returns how many targets were assigned.
int ScanFormat(QStringView text, const char* format, std::initializer_list<ScanTarget> targets);
