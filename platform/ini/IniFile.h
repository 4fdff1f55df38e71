#pragma once
// In-memory INI file: case-insensitive sections and keys, order and unknown entries kept,
// stored whole as UTF-8 with a byte-order mark.

#include "platform/files/RegularFile.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace platform::ini {

class IniFile {
public:
    // Longer lines are cut to this many characters when read: a profile with a comment of many
    // megabytes must not stall the program that shows it.
    static constexpr qsizetype MaxLineLength = 64 * 1024;
    // Larger files are not read at all. A profile of 32 controllers with every input assigned is
    // a few hundred KB; reading costs about 44 bytes of memory per byte of short lines, so a file
    // of any size would stall the program for minutes.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    // Why a file was not read. Nothing of it is kept, and updateFile leaves it as it is, so that
    // defaults never replace what the user has there: a file that is there but cannot be read
    // (no permission, a loop of links) is refused as well.
    enum class Refusal { NotRefused, NotAFile, TooLarge, Unreadable };

    // Text that must stay on one line of a file, with every line break (CR, LF, line and
    // paragraph separators) as a blank; oneLine blanks every other control character as well.
    static QString withoutLineBreaks(const QString& text);
    static QString oneLine(const QString& text);

    IniFile() = default;
    // Reads the file when it exists; a missing file gives an empty one, and so does a refused one.
    explicit IniFile(QString fileName);

    const QString& fileName() const { return fileName_; }
    Refusal refusal() const;
    // The refusal in words ("The file is larger than 4 MB", the system's text for an unreadable
    // file); empty when not refused.
    QString refusalReason() const;
    void loadFromText(const QString& text);
    QString toText() const;
    // Lines the last read cut to MaxLineLength.
    int cutLines() const { return cutLines_; }
    // Replaces the whole file in one step (UTF-8 with byte-order mark). Returns false when it
    // cannot, when the file was refused, or when the text would pass MaxFileSize (the next read
    // would refuse it); the old file then stays as it was and error, when given, receives why.
    // refused, when given, receives the file's refusal, TooLarge for text past the limit, or
    // NotRefused.
    bool updateFile(QString* error = nullptr, Refusal* refused = nullptr) const;

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList readSections() const;
    QStringList readSection(const QString& section) const;  // the keys, in order

    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    std::int32_t readInteger(const QString& section, const QString& key,
                             std::int32_t fallback) const;
    bool readBool(const QString& section, const QString& key, bool fallback) const;
    double readFloat(const QString& section, const QString& key, double fallback) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, std::int32_t value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value);

    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);
    void clear();

private:
    struct Line {
        QString key;  // empty for comments, blank lines and lines without "="
        QString value;
        QString raw;  // kept as read when the line holds no key
    };
    // Lookups go through indexes built once, so that reading every key of a file of thousands
    // of sections or keys stays linear. A section's key index is rebuilt on the first lookup
    // after lines were inserted or removed.
    struct Section {
        QString name;
        std::vector<Line> lines;
        mutable QHash<QString, std::size_t> keyIndex;  // case-folded key -> first line
        mutable bool keyIndexValid = false;
    };

    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    // Position of the first line with this key; -1 none.
    static qsizetype findKey(const Section& section, const QString& key);
    const Line* findLine(const QString& section, const QString& key) const;
    Section& sectionFor(const QString& name);
    void rebuildSectionIndex();

    QString fileName_;
    std::vector<Line> preamble_;  // lines before the first section
    std::vector<Section> sections_;
    QHash<QString, std::size_t> sectionIndex_;  // case-folded name -> position
    int cutLines_ = 0;
    files::FileContent::ReadResult readResult_ = files::FileContent::ReadResult::Missing;
    QString readError_;  // the system's text when the read failed
};

}  // namespace platform::ini
