#pragma once
// Sessions of one process found by name, their machines linked in memory: for tests,
// benchmarks and fuzz targets, never the programs.

#include "platform/dx/Play.h"

#include <QString>

#include <map>
#include <string>

namespace platform::dx {

class TLocalHub {
public:
    // Hosts a session under a name; false when a host of that name is still open. A host must
    // stay alive as long as machines may join it by name.
    bool Host(TDXPlay& play, const QString& session, const std::string& name);
    // Joins the named session; OnJoined reports NoSession when no open host has that name.
    void Join(TDXPlay& play, const QString& session, const std::string& name);

private:
    TDXPlay* find(const QString& session) const;

    std::map<QString, TDXPlay*> hosts_;
};

}  // namespace platform::dx
