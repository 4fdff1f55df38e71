/*
 * Parses INI text into a preamble and an ordered list of sections of lines, answers reads through
 * case-folded hash indexes, and writes the lines back out. The constructor reads the file through
 * readRegularFile and keeps its read result; refusal, refusalReason and updateFile consult that
 * result, so updateFile writes nothing for a file that was refused. Section lookups go through
 * sectionIndex_, which holds positions in sections_ and must be rebuilt whenever a section is
 * removed. Key lookups go through each section's lazily built keyIndex, which writeString keeps
 * current and deleteKey marks stale. Lines without a key keep their raw text, so comments and
 * blank lines come back out as they were read.
 */
#include "platform/ini/IniFile.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"
#include "platform/text/Text.h"

#include <algorithm>

namespace platform::ini {

namespace {

// Names are compared without regard to case; the indexes hold them folded.
QString folded(const QString& name) {
    return name.toCaseFolded();
}

// The line and paragraph separators (U+2028, U+2029) are tested by name because they lie above the
// control range that isControlOrBreak checks.
bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Below 0x20 takes in tab, CR and LF; 0x7F is DEL.
bool isControlOrBreak(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || isLineBreak(c);
}

// Each blanked character becomes exactly one space, so the length stays the same: "a\r\nb" gives
// "a", two spaces, "b".
template <typename Predicate>
QString blanked(const QString& text, Predicate blank) {
    QString line = text;
    for (QChar& c : line) {
        if (blank(c)) c = u' ';
    }
    return line;
}

}  // namespace

QString IniFile::withoutLineBreaks(const QString& text) {
    return blanked(text, isLineBreak);
}

QString IniFile::oneLine(const QString& text) {
    return blanked(text, isControlOrBreak);
}

// A missing file leaves the object empty and not refused; only a Read result is parsed, so a
// refused file leaves no lines behind.
IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)) {
    const files::FileContent content = files::readRegularFile(fileName_, MaxFileSize);
    readResult_ = content.result;
    readError_ = content.error;
    if (readResult_ == files::FileContent::ReadResult::Read)
        loadFromText(text::decode(content.bytes));
}

// Missing counts as not refused, so updateFile may create a file that was not there.
IniFile::Refusal IniFile::refusal() const {
    switch (readResult_) {
        case files::FileContent::ReadResult::NotAFile:
            return Refusal::NotAFile;
        case files::FileContent::ReadResult::TooLarge:
            return Refusal::TooLarge;
        case files::FileContent::ReadResult::Failed:
            return Refusal::Unreadable;
        case files::FileContent::ReadResult::Read:
        case files::FileContent::ReadResult::Missing:
            break;
    }
    return Refusal::NotRefused;
}

QString IniFile::refusalReason() const {
    // An unreadable file always gets some text, even when the system gave none.
    if (refusal() == Refusal::Unreadable)
        return readError_.isEmpty() ? QStringLiteral("The file cannot be read") : readError_;
    return files::refusalReason(readResult_, MaxFileSize);
}

// fileName_ and the read result are kept, so a refused file stays refused after clear or
// loadFromText.
void IniFile::clear() {
    preamble_.clear();
    sections_.clear();
    sectionIndex_.clear();
    cutLines_ = 0;
}

void IniFile::loadFromText(const QString& text) {
    clear();
    std::vector<Line>* target = &preamble_;
    // CR LF, LF and CR each end a line. Without a regular expression: one built for every file
    // cost more than reading the file.
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList rows = unified.split(u'\n');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QString row = rows[i];
        // Rows are cut and counted before trimming, so leading blanks count toward the limit.
        if (row.size() > MaxLineLength) {
            row.truncate(MaxLineLength);
            ++cutLines_;
        }
        const QString trimmed = row.trimmed();
        // The final empty piece after the last line break is not a line of the file.
        if (trimmed.isEmpty() && i == rows.size() - 1) break;
        // A repeated header, in any case, goes back to the section already made, so its lines are
        // merged there and written out under the first spelling.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            target = &sectionFor(trimmed.mid(1, trimmed.size() - 2).trimmed()).lines;
            continue;
        }
        const qsizetype eq = trimmed.indexOf(u'=');
        // "=x" has eq 0 and is kept raw, as is a comment such as ";a=b". Key lines keep only
        // trimmed key and value, so their original spacing is lost on writing.
        if (eq > 0 && !trimmed.startsWith(u';')) {
            target->push_back({trimmed.left(eq).trimmed(), trimmed.mid(eq + 1).trimmed(), {}});
        } else {
            // The untrimmed row is kept so that comments and indentation come back out as they
            // were read.
            target->push_back({{}, {}, row});
        }
    }
}

QString IniFile::toText() const {
    QString out;
    const auto writeLines = [&out](const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            // Every line is written with CR LF, whatever the file used before.
            out += line.key.isEmpty() ? line.raw : line.key + u'=' + line.value;
            out += QStringLiteral("\r\n");
        }
    };
    writeLines(preamble_);
    for (const Section& section : sections_) {
        out += u'[' + section.name + QStringLiteral("]\r\n");
        writeLines(section.lines);
    }
    return out;
}

bool IniFile::updateFile(QString* error, Refusal* refused) const {
    Refusal why = refusal();
    // Refusal is checked first; for a refused file nothing is encoded and writeAtomically is never
    // reached, since the && stops at the refusal.
    if (why != Refusal::NotRefused && error != nullptr) *error = refusalReason();
    QByteArray bytes;
    if (why == Refusal::NotRefused) {
        bytes = text::encodeUtf8WithBom(toText());
        // fitsReadLimit fills error itself. For example, encoded text of 5 MB against the 4 MB
        // limit is reported as TooLarge and nothing is written.
        if (!files::fitsReadLimit(bytes, MaxFileSize, error)) why = Refusal::TooLarge;
    }
    if (refused != nullptr) *refused = why;
    return why == Refusal::NotRefused && files::writeAtomically(fileName_, bytes, error);
}

IniFile::Section* IniFile::findSection(const QString& name) {
    const auto it = sectionIndex_.constFind(folded(name));
    return it == sectionIndex_.cend() ? nullptr : &sections_[*it];
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    // The non-const overload changes nothing, so the cast only reuses its lookup.
    return const_cast<IniFile*>(this)->findSection(name);
}

IniFile::Section& IniFile::sectionFor(const QString& name) {
    if (Section* existing = findSection(name)) return *existing;
    // The size before push_back is the new section's position, so the index entry matches it.
    sectionIndex_.insert(folded(name), sections_.size());
    sections_.push_back({name, {}, {}, false});
    return sections_.back();
}

// Needed after any removal from sections_: every section behind a removed one moves down a place,
// and the old positions would point at the wrong section or past the end.
void IniFile::rebuildSectionIndex() {
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        sectionIndex_.insert(folded(sections_[i].name), i);
    }
}

qsizetype IniFile::findKey(const Section& section, const QString& key) {
    if (!section.keyIndexValid) {
        section.keyIndex.clear();
        // Walking backwards lets each earlier line overwrite a later duplicate, so the index keeps
        // the first: k=1 at 0 and K=2 at 3 leave 0.
        for (std::size_t i = section.lines.size(); i-- > 0;) {
            const Line& line = section.lines[i];
            if (!line.key.isEmpty()) section.keyIndex.insert(folded(line.key), i);
        }
        section.keyIndexValid = true;
    }
    const auto it = section.keyIndex.constFind(folded(key));
    return it == section.keyIndex.cend() ? -1 : static_cast<qsizetype>(*it);
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s) return nullptr;
    const qsizetype at = findKey(*s, key);
    return at < 0 ? nullptr : &s->lines[static_cast<std::size_t>(at)];
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return findLine(section, key) != nullptr;
}

QStringList IniFile::readSections() const {
    QStringList names;
    for (const Section& s : sections_) names << s.name;
    return names;
}

QStringList IniFile::readSection(const QString& section) const {
    QStringList keys;
    if (const Section* s = findSection(section)) {
        for (const Line& line : s->lines) {
            // Every key line is listed, so a key that appears twice in the file appears twice
            // here.
            if (!line.key.isEmpty()) keys << line.key;
        }
    }
    return keys;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& fallback) const {
    const Line* line = findLine(section, key);
    return line ? line->value : fallback;
}

std::int32_t IniFile::readInteger(const QString& section, const QString& key,
                                  std::int32_t fallback) const {
    const Line* line = findLine(section, key);
    // A value that does not parse falls back as well as a missing one.
    return line ? text::strToIntDef(line->value, fallback) : fallback;
}

bool IniFile::readBool(const QString& section, const QString& key, bool fallback) const {
    // Any nonzero integer reads as true; "yes" parses as no integer and gives the fallback.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double fallback) const {
    const Line* line = findLine(section, key);
    return line ? text::strToFloatDef(line->value, fallback) : fallback;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section& s = sectionFor(section);
    // An existing key keeps its first spelling; only its value changes.
    if (const qsizetype at = findKey(s, key); at >= 0) {
        s.lines[static_cast<std::size_t>(at)].value = value;
        return;
    }
    // New keys go after the last key, ahead of trailing blank lines that separate sections.
    auto pos = s.lines.end();
    // Only keyless blank lines are passed over; a comment stops the walk. With [a=1, "", ""] the
    // new key goes to position 1 and the blanks move to 2 and 3.
    while (pos != s.lines.begin() && std::prev(pos)->key.isEmpty() &&
           std::prev(pos)->raw.trimmed().isEmpty()) {
        --pos;
    }
    const auto at = static_cast<std::size_t>(pos - s.lines.begin());
    s.lines.insert(pos, {key, value, {}});
    // Only blank lines follow the new one, so every key keeps its place: the index stays valid
    // (findKey built it) and writing a whole new file stays linear.
    s.keyIndex.insert(folded(key), at);
}

void IniFile::writeInteger(const QString& section, const QString& key, std::int32_t value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    writeString(section, key, text::floatToStr(value));
}

void IniFile::eraseSection(const QString& section) {
    const QString name = folded(section);
    // Names are unique by folded form, since sectionFor merges them, so at most one section is
    // removed.
    if (std::erase_if(sections_, [&](const Section& s) { return folded(s.name) == name; }) > 0) {
        rebuildSectionIndex();
    }
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    // Returning early for an absent key keeps a valid index from being thrown away.
    if (!s || findKey(*s, key) < 0) return;
    const QString name = folded(key);
    // Every line with the key is removed, not just the first one that reads return, so duplicates
    // do not resurface.
    std::erase_if(s->lines, [&](const Line& line) {
        return !line.key.isEmpty() && folded(line.key) == name;
    });
    s->keyIndexValid = false;
}

}  // namespace platform::ini
