/*
 * Reads and writes the application-link file. Load reads the file's bytes under a size limit,
 * splits them with ReadLines and fills the members through FromLines. Save turns the members back
 * into lines with ToLines and replaces the file atomically with UTF-16 LE text that carries a
 * byte-order mark. A present file that Load could not read leaves its reason in refusal_, and Save
 * refuses while that is set, so such a file is never overwritten. FindMatch searches Items by
 * case-insensitive substring, and the first hit wins.
 */
#include "AppLink/AppLinkManager.h"

#include "Utils/LogFile.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Text.h"

#include <QRegularExpression>

#include <optional>

TAppLinkManager* AppLinkManager = nullptr;

namespace {

constexpr const char* kUnit = "AppLinkManager";
constexpr const char* kHeader = "AppLinkData";

// Application name, profile and path: split at the first separator, then the rest at its next
// one, so the path keeps any further separators ("C:\" in the old form).
std::optional<TAppLinkItem> ParseLink(const QString& line, QChar separator) {
    // A line with fewer than two separators yields nothing, and FromLines skips it. Empty fields
    // are allowed. With ':' the line "Game:Default:C:\Games\x.exe" gives AppName "Game", Config
    // "Default" and Path "C:\Games\x.exe".
    const qsizetype first = line.indexOf(separator);
    if (first < 0) return std::nullopt;
    const qsizetype second = line.indexOf(separator, first + 1);
    if (second < 0) return std::nullopt;
    return TAppLinkItem(line.left(first), line.mid(first + 1, second - first - 1),
                        line.mid(second + 1));
}

QString NotAnInteger(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

}  // namespace

// As a string list reads text, a break at the very end starts no further line.
QStringList TAppLinkManager::ReadLines(QByteArrayView bytes) {
    // "\r\n" is tried first, so a CR LF pair is one break and not two. "a\r\nb\r\n" splits into
    // "a", "b" and "", and the last empty entry is dropped. Only one trailing empty entry goes, so
    // "a\n\n" keeps "a" and "".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = platform::text::decode(bytes).split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

TAppLinkItem::TAppLinkItem(const QString& appName, const QString& config, const QString& path)
    : AppName(appName), Config(config), Path(path) {}

bool TAppLinkManager::FromLines(const QStringList& lines, QString& errorText) {
    // An empty file is refused with this text, and the members stay as they were.
    if (lines.isEmpty()) {
        errorText = QStringLiteral("List index out of bounds (0)");
        return false;
    }
    qsizetype firstLink = 0;
    QChar separator = QLatin1Char(':');
    if (lines[0] == QLatin1String(kHeader)) {
        if (lines.size() < 4) {
            errorText = QStringLiteral("Invalid Data");
            return false;
        }
        // The format number must be an integer for the file to be accepted.
        if (!platform::text::parseInt(lines[1])) {
            errorText = NotAnInteger(lines[1]);
            return false;
        }
        const std::optional<std::int32_t> behavior = platform::text::parseInt(lines[2]);
        if (!behavior) {
            errorText = NotAnInteger(lines[2]);
            return false;
        }
        // Every refusal comes before any member is set, so a false return leaves the manager
        // untouched.
        DefaultBehavior = *behavior;
        DefaultConfig = lines[3];
        firstLink = 4;
        separator = QLatin1Char('|');
    } else {
        // A headerless file carries no defaults, so they fall back to "last selected" and an empty
        // profile.
        DefaultBehavior = BehaviorLastSelected;
        DefaultConfig.clear();
    }
    // Links are appended to Items without clearing it first. Lines that do not parse are dropped
    // without an error.
    for (qsizetype i = firstLink; i < lines.size(); ++i) {
        if (std::optional<TAppLinkItem> item = ParseLink(lines[i], separator)) {
            Items.push_back(std::move(*item));
        }
    }
    return true;
}

// A line break inside a field would end its line early and split the link.
QStringList TAppLinkManager::ToLines() const {
    using platform::ini::IniFile;
    // The header form is always written, so saving turns a ':'-separated file into the '|' form.
    QStringList lines{QLatin1String(kHeader), QString::number(FormatNumber),
                      QString::number(DefaultBehavior), IniFile::oneLine(DefaultConfig)};
    for (const TAppLinkItem& item : Items) {
        lines << IniFile::oneLine(item.AppName) + QLatin1Char('|') + IniFile::oneLine(item.Config) +
                     QLatin1Char('|') + IniFile::oneLine(item.Path);
    }
    return lines;
}

void TAppLinkManager::Load(const QString& configDir) {
    using platform::files::FileContent;
    const FileContent file =
        platform::files::readRegularFile(configDir + QLatin1String(FileName), MaxFileSize);
    // A missing file is only logged; refusal_ stays empty, so Save may create the file.
    if (file.result == FileContent::ReadResult::Missing) {
        LogFile.Info(kUnit, __LINE__, "TAppLinkManager::Load", "Failed to find AppLink.dat");
        return;
    }
    const auto failed = [](const QString& why) {
        LogFile.Error(kUnit, __LINE__, "TAppLinkManager::Load",
                      ("Failed to open \"AppLink.dat\": " + why).toStdString());
    };
    // A file that is there but cannot be read is no more to be replaced than one too large.
    refusal_ = file.result == FileContent::ReadResult::Failed
                   ? file.error
                   : platform::files::refusalReason(file.result, MaxFileSize);
    // Any result other than Read is logged with its reason, and the members are left as they are.
    if (file.result != FileContent::ReadResult::Read) {
        failed(refusal_);
        return;
    }
    const QStringList lines = ReadLines(file.bytes);
    LogFile.Info(kUnit, __LINE__, "TAppLinkManager::Load", "--- Loading \"AppLink.dat\" ---");
    if (LogFile.DebugEnabled) {
        for (const QString& line : lines) LogFile.DebugF("%s", line.toUtf8().constData());
    }
    QString errorText;
    // A refused content is logged, and the defaults and Items keep what they held before.
    if (!FromLines(lines, errorText)) {
        failed(errorText);
        return;
    }
    LogFile.Debug(kUnit, __LINE__, "TAppLinkManager::Load",
                  "--- Total " + std::to_string(Items.size()) + " record(s) loaded ---");
}

bool TAppLinkManager::Save(const QString& configDir, QString* errorText) const {
    // Refuses while Load's reason is set. errorText is filled only when the caller passed one.
    if (!refusal_.isEmpty()) {
        if (errorText != nullptr) *errorText = refusal_;
        return false;
    }
    QString text;
    // Every line, the last included, ends in CR LF. ReadLines drops the empty entry this leaves,
    // so the lines read back match those written.
    for (const QString& line : ToLines()) text += line + QLatin1String("\r\n");
    const QByteArray bytes = platform::text::encodeUtf16LEWithBom(text);
    // The size is checked before writing, so Save never leaves a file that Load would refuse as
    // too large.
    return platform::files::fitsReadLimit(bytes, MaxFileSize, errorText) &&
           platform::files::writeAtomically(configDir + QLatin1String(FileName), bytes, errorText);
}

int TAppLinkManager::FindMatch(const QString& path) const {
    // Both sides are upper-cased, so Path "notepad" matches "C:\WINDOWS\NOTEPAD.EXE". An empty
    // Path is skipped because it would match every path.
    const QString upperPath = path.toUpper();
    for (std::size_t i = 0; i < Items.size(); ++i) {
        const TAppLinkItem& item = Items[i];
        if (item.Path.isEmpty() || !upperPath.contains(item.Path.toUpper())) continue;
        LogFile.Debug(kUnit, __LINE__, "TAppLinkManager::FindMatch",
                      ("Matching application found [AppName=" + item.AppName +
                       ", Path=" + item.Path + ", Config=" + item.Config + "]")
                          .toStdString());
        return static_cast<int>(i);
    }
    return -1;
}
