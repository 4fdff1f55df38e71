#pragma once
// Per-controller settings kept across runs (preferred joystick number, dead zone, axis
// mapping), found by the controller's identifier text and stored in the settings file.

#include "platform/ini/IniFile.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TDeviceConfig {
public:
    explicit TDeviceConfig(const QString& guid);

    QString GUID;
    QString Name;
    // Device axis (0 X .. 7 slider 2) feeding each program axis; entry 0 of -1: not mapped yet.
    std::array<std::int32_t, 8> AxisMapping = {-1, 1, 2, 3, 4, 5, 6, 7};
    std::int32_t PreferredNumber = -1;  // 0-based; -1 leaves the order to the system
    std::int32_t AnalogDeadZone;        // 0..10000
    // Rebuilt by every detection and poll, never stored.
    bool Present = false;
    bool IsXInput;
    std::int32_t DeviceIndex = -1;
    std::int32_t JoystickNumber = -1;
    std::array<bool, 8> AxisPresent{};
    // Written by polling on the timer thread, read by the device dialog's live displays.
    std::array<std::atomic<std::int32_t>, 8> AxisMonitor{};
};

// "0:1:2:5:3:4:6:7", with "/" for -1.
QString AxisMappingToText(const std::array<std::int32_t, 8>& mapping);
// Entries that are missing, not numbers or out of range keep the value they have.
void AxisMappingFromText(QStringView text, std::array<std::int32_t, 8>& mapping);

class TDeviceConfigManager {
public:
    // Appends the records of the DeviceConfig sections.
    void LoadFromIni(const platform::ini::IniFile& ini);
    void SaveToIni(platform::ini::IniFile& ini) const;
    // The first record with exactly this identifier, else a new one; never null.
    TDeviceConfig* FindOrAdd(const QString& guid);
    void ClearPresent();
    // The records stay owned by the manager and live until it is destroyed.
    std::vector<TDeviceConfig*> GetList() const;

private:
    std::vector<std::unique_ptr<TDeviceConfig>> List;
};

extern TDeviceConfigManager* DeviceConfigManager;
