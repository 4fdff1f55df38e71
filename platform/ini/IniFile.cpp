#include "platform/ini/IniFile.h"

#include "platform/text/Text.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace platform::ini {

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)) {
    QFile file(fileName_);
    if (file.open(QIODevice::ReadOnly)) loadFromText(text::decode(file.readAll()));
}

void IniFile::clear() {
    preamble_.clear();
    sections_.clear();
}

void IniFile::loadFromText(const QString& text) {
    clear();
    std::vector<Line>* target = &preamble_;
    const QStringList rows = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString trimmed = rows[i].trimmed();
        // The final empty piece after the last line break is not a line of the file.
        if (trimmed.isEmpty() && i == rows.size() - 1) break;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            target = &sectionFor(trimmed.mid(1, trimmed.size() - 2).trimmed()).lines;
            continue;
        }
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq > 0 && !trimmed.startsWith(u';')) {
            target->push_back({trimmed.left(eq).trimmed(), trimmed.mid(eq + 1).trimmed(), {}});
        } else {
            target->push_back({{}, {}, rows[i]});
        }
    }
}

QString IniFile::toText() const {
    QString out;
    const auto writeLines = [&out](const std::vector<Line>& lines) {
        for (const Line& line : lines) {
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

bool IniFile::updateFile() const {
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = text::encodeUtf8WithBom(toText());
    return file.write(bytes) == bytes.size() && file.commit();
}

IniFile::Section* IniFile::findSection(const QString& name) {
    const auto it = std::find_if(sections_.begin(), sections_.end(),
                                 [&](const Section& s) { return sameName(s.name, name); });
    return it == sections_.end() ? nullptr : &*it;
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    return const_cast<IniFile*>(this)->findSection(name);
}

IniFile::Section& IniFile::sectionFor(const QString& name) {
    if (Section* existing = findSection(name)) return *existing;
    sections_.push_back({name, {}});
    return sections_.back();
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s) return nullptr;
    const auto it = std::find_if(s->lines.begin(), s->lines.end(), [&](const Line& line) {
        return !line.key.isEmpty() && sameName(line.key, key);
    });
    return it == s->lines.end() ? nullptr : &*it;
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
    return line ? text::strToIntDef(line->value, fallback) : fallback;
}

bool IniFile::readBool(const QString& section, const QString& key, bool fallback) const {
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double fallback) const {
    const Line* line = findLine(section, key);
    return line ? text::strToFloatDef(line->value, fallback) : fallback;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section& s = sectionFor(section);
    const auto it = std::find_if(s.lines.begin(), s.lines.end(), [&](const Line& line) {
        return !line.key.isEmpty() && sameName(line.key, key);
    });
    if (it != s.lines.end()) {
        it->value = value;
        return;
    }
    // New keys go after the last key, ahead of trailing blank lines that separate sections.
    auto pos = s.lines.end();
    while (pos != s.lines.begin() && std::prev(pos)->key.isEmpty() &&
           std::prev(pos)->raw.trimmed().isEmpty()) {
        --pos;
    }
    s.lines.insert(pos, {key, value, {}});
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
    std::erase_if(sections_, [&](const Section& s) { return sameName(s.name, section); });
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    if (Section* s = findSection(section)) {
        std::erase_if(s->lines, [&](const Line& line) {
            return !line.key.isEmpty() && sameName(line.key, key);
        });
    }
}

}  // namespace platform::ini
