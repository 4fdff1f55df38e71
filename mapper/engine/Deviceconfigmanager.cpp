#include "Deviceconfigmanager.h"

#include "AppInfo.h"
#include "Overloaded.h"
#include "Utils/Utils.h"

#include <algorithm>
#include <iterator>
#include <variant>
#include <vector>

TDeviceConfigManager* DeviceConfigManager = nullptr;

namespace {

const QString kIndexSection = QStringLiteral("DeviceConfig");
const QString kRecordPrefix = QStringLiteral("DeviceConfig-");
constexpr std::int32_t kMaxDeadZone = 10000;
constexpr std::int32_t kJoystickCount = 32;

std::int32_t defaultDeadZone() {
    return AppInfo ? AppInfo->AnalogDeadZone : TApplicationInfo::DefaultAnalogDeadZone;
}

// The record numbers 1..count whose sections are present, in order: a far number in the file
// costs no more than a near one.
std::vector<int> recordSections(const platform::ini::IniFile& ini, int count) {
    std::vector<int> numbers;
    for (const QString& section : ini.readSections()) {
        if (!section.startsWith(kRecordPrefix, Qt::CaseInsensitive)) continue;
        const QString suffix = section.mid(kRecordPrefix.size());
        bool ok = false;
        const int number = suffix.toInt(&ok);
        // Only the name the record would be looked up by: "DeviceConfig-07" is not record 7.
        if (ok && number >= 1 && number <= count && suffix == QString::number(number)) {
            numbers.push_back(number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The stored members of a record, in the order a save writes them; loading walks the same list.
// A value that is missing or out of range keeps what a new record has.
struct TTextKey {
    QString TDeviceConfig::*Member;
    bool Required;  // an empty value drops the whole record
};
struct TNumberKey {
    std::int32_t TDeviceConfig::*Member;
    std::int32_t Min;
    std::int32_t Max;
};
struct TMappingKey {};  // required as well
struct TRecordKey {
    const char* Key;
    std::variant<TTextKey, TNumberKey, TMappingKey> Value;
};

const TRecordKey kRecordKeys[] = {
    {"GUID", TTextKey{&TDeviceConfig::GUID, true}},
    {"Name", TTextKey{&TDeviceConfig::Name, false}},
    {"PreferredNumber", TNumberKey{&TDeviceConfig::PreferredNumber, -1, kJoystickCount - 1}},
    {"AnalogDeadZone", TNumberKey{&TDeviceConfig::AnalogDeadZone, 0, kMaxDeadZone}},
    {"AxisMapping", TMappingKey{}},
};

// False when a required value is missing.
bool readKey(const platform::ini::IniFile& ini, const QString& section, const TRecordKey& key,
             TDeviceConfig& record) {
    const QString name = QString::fromLatin1(key.Key);
    return std::visit(overloaded{
                          [&](const TTextKey& text) {
                              record.*text.Member = ReadIniText(ini, section, name, {});
                              return !text.Required || !(record.*text.Member).isEmpty();
                          },
                          [&](const TNumberKey& number) {
                              record.*number.Member =
                                  ReadIniInteger(ini, section, name, record.*number.Member,
                                                 number.Min, number.Max);
                              return true;
                          },
                          [&](const TMappingKey&) {
                              const QString mapping = ReadIniText(ini, section, name, {});
                              AxisMappingFromText(mapping, record.AxisMapping);
                              return !mapping.isEmpty();
                          },
                      },
                      key.Value);
}

void writeKey(platform::ini::IniFile& ini, const QString& section, const TRecordKey& key,
              const TDeviceConfig& record) {
    const QString name = QString::fromLatin1(key.Key);
    std::visit(overloaded{
                   [&](const TTextKey& text) {
                       ini.writeString(section, name, SingleLineText(record.*text.Member));
                   },
                   [&](const TNumberKey& number) {
                       ini.writeInteger(section, name, record.*number.Member);
                   },
                   [&](const TMappingKey&) {
                       ini.writeString(section, name, AxisMappingToText(record.AxisMapping));
                   },
               },
               key.Value);
}

}  // namespace

TDeviceConfig::TDeviceConfig(const QString& guid)
    : GUID(guid), AnalogDeadZone(defaultDeadZone()), IsXInput(guid.startsWith(u"XInput-")) {}

QString AxisMappingToText(const std::array<std::int32_t, 8>& mapping) {
    const TDeviceConfig fresh(QString{});
    QString text;
    for (std::size_t k = 0; k < mapping.size(); ++k) {
        if (k > 0) text += u':';
        // One character per entry: a value past 7 would be written as ':' or a letter and read
        // back shifted or as another number, so such an entry is written as a fresh record's.
        const bool valid = mapping[k] >= 0 ? mapping[k] <= 7 : (k == 0 && mapping[k] == -1);
        text += QChar(static_cast<char16_t>(u'0' + (valid ? mapping[k] : fresh.AxisMapping[k])));
    }
    return text;
}

void AxisMappingFromText(QStringView text, std::array<std::int32_t, 8>& mapping) {
    std::array<std::int32_t, 8> read = mapping;
    ParseHexKeys(text, read);
    // Detection and polling index eight-entry tables with these; -1 only marks entry 0.
    for (std::size_t k = 0; k < read.size(); ++k) {
        const bool valid = read[k] >= 0 ? read[k] <= 7 : (k == 0 && read[k] == -1);
        if (valid) mapping[k] = read[k];
    }
}

void TDeviceConfigManager::LoadFromIni(const platform::ini::IniFile& ini) {
    const int count = ini.readInteger(kIndexSection, QStringLiteral("Count"), 0);
    for (const int k : recordSections(ini, count)) {
        const QString section = kRecordPrefix + QString::number(k);
        // The identifier makes the record; the walk reads it again with the rest.
        const QString guid = ReadIniText(ini, section, QStringLiteral("GUID"), {});
        if (guid.isEmpty()) continue;
        auto record = std::make_unique<TDeviceConfig>(guid);
        const bool complete =
            std::all_of(std::begin(kRecordKeys), std::end(kRecordKeys),
                        [&](const TRecordKey& key) { return readKey(ini, section, key, *record); });
        if (complete) List.push_back(std::move(record));
    }
}

void TDeviceConfigManager::SaveToIni(platform::ini::IniFile& ini) const {
    ini.writeInteger(kIndexSection, QStringLiteral("Count"),
                     static_cast<std::int32_t>(List.size()));
    int number = 0;
    for (const auto& record : List) {
        const QString section = kRecordPrefix + QString::number(++number);
        for (const TRecordKey& key : kRecordKeys) writeKey(ini, section, key, *record);
    }
}

TDeviceConfig* TDeviceConfigManager::FindOrAdd(const QString& guid) {
    const auto it = std::find_if(List.begin(), List.end(),
                                 [&](const auto& record) { return record->GUID == guid; });
    if (it != List.end()) return it->get();
    List.push_back(std::make_unique<TDeviceConfig>(guid));
    return List.back().get();
}

void TDeviceConfigManager::ClearPresent() {
    for (const auto& record : List) record->Present = false;
}

std::vector<TDeviceConfig*> TDeviceConfigManager::GetList() const {
    std::vector<TDeviceConfig*> records;
    records.reserve(List.size());
    for (const auto& record : List) records.push_back(record.get());
    return records;
}
