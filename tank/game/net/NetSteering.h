#pragma once
// Which machine steers which player tank on a host. Every machine's input, the host's own
// keyboard included, comes as the six states of each tank; a free tank goes to the first machine
// whose fire starts or joins it and stays with that machine until the director's release rule
// frees it. A freed tank drops what its machine held.

#include "platform/dx/Input.h"
#include "tank/game/net/NetRoles.h"
#include "tank/game/rules/DefineSpriteGeneral.h"

#include <array>
#include <cstdint>
#include <functional>

namespace tank {

// The six states of a player's input as they travel and steer: up, down, left, right, fire 1 and
// fire 2 in bits 0 to 5.
std::uint8_t PackInputStates(const platform::dx::TDXInput& input);

class TNetSteering {
public:
    // playerFire(p): whether the fire now held makes player p play or join (the screen states'
    // answer). The director reads the steered inputs while the steering lives; the host's remote
    // input, departures and changes of rights come here.
    TNetSteering(TNetHost& host, platform::dx::TDXPlay& play, TGeneral& director,
                 std::function<bool(int p)> playerFire);
    ~TNetSteering();
    TNetSteering(const TNetSteering&) = delete;
    TNetSteering& operator=(const TNetSteering&) = delete;

    // A machine's bits: player 1 in the low byte, player 2 in the high byte.
    void ApplyRemoteInput(TPlayerId machine, std::uint16_t bits);
    // Once per logic tick, before the tanks decide: the rule runs, then the host's own keys go
    // as any machine's do.
    void LocalInput(std::uint16_t bits);
    // Frees every tank whose binding the rule ends.
    void Release();

private:
    class TSteeredInput : public TPlayerTank::TInputSource {
    public:
        unsigned States() const override { return Bits; }
        unsigned Bits = 0;
    };

    TSteeredInput& input(int p) { return inputs_[std::size_t(p - 1)]; }

    TNetHost& host_;
    platform::dx::TDXPlay& play_;
    TGeneral& director_;
    std::function<bool(int p)> playerFire_;
    std::array<TSteeredInput, 2> inputs_;
    std::array<TPlayerTank::TInputSource*, 2> previous_{};
    std::function<void(const platform::dx::TPlayerInfo&)> left_;
};

}  // namespace tank
