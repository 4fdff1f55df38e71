#pragma once
// In-memory INI file: case-insensitive sections and keys, order and unknown entries kept,
// stored whole as UTF-8 with a byte-order mark.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace platform::ini {

class IniFile {
public:
    IniFile() = default;
    // Reads the file when it exists; a missing or unreadable file gives an empty one.
    explicit IniFile(QString fileName);

    const QString& fileName() const { return fileName_; }
    void loadFromText(const QString& text);
    QString toText() const;
    // Writes the whole file (UTF-8 with byte-order mark). Returns false when it cannot.
    bool updateFile() const;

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
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    const Line* findLine(const QString& section, const QString& key) const;
    Section& sectionFor(const QString& name);

    QString fileName_;
    std::vector<Line> preamble_;  // lines before the first section
    std::vector<Section> sections_;
};

}  // namespace platform::ini
