/*
 * Binds the host's two player tanks to machines. The constructor swaps the director's input
 * sources for two steered ones and takes over the host's remote-input, departure and rights
 * callbacks; the destructor undoes both. Each machine's bits go through ApplyRemoteInput, which
 * writes them to a tank the machine may join when that tank is free or already its own. A free
 * tank is claimed only if playerFire approves the held fire. Release asks the director which
 * bindings end and clears those tanks' bits.
 */
#include "tank/game/net/NetSteering.h"

#include "tank/game/rules/GbkText.h"

#include <QString>

#include <utility>

namespace tank {

namespace {

constexpr unsigned SixStates = 0x3F;

// A kicked machine joins neither player, whatever its join flags say.
bool joins(const TPlayerRights& rights, int p) {
    return !rights.Kicked && (p == 1 ? rights.JoinP1 : rights.JoinP2);
}

}  // namespace

std::uint8_t PackInputStates(const platform::dx::TDXInput& input) {
    return std::uint8_t(input.States.to_ulong() & SixStates);
}

// left_ keeps the host's earlier departure handler, so the new one can call it first and the
// destructor can put it back.
TNetSteering::TNetSteering(TNetHost& host, platform::dx::TDXPlay& play, TGeneral& director,
                           std::function<bool(int p)> playerFire)
    : host_(host),
      play_(play),
      director_(director),
      playerFire_(std::move(playerFire)),
      left_(host.OnPlayerLeft) {
    for (int p = 1; p <= 2; ++p) {
        previous_[std::size_t(p - 1)] = director_.GetPlayerInput(p);
        director_.SetPlayerInput(p, &input(p));
    }
    host_.OnRemoteInput = [this](TPlayerId from, std::uint8_t p1, std::uint8_t p2) {
        // The two bytes are packed with player 1 low: p1 0x10 and p2 0x03 give 0x0310.
        ApplyRemoteInput(from, std::uint16_t(p1 | p2 << 8));
    };
    host_.OnPlayerLeft = [this](const platform::dx::TPlayerInfo& p) {
        if (left_) left_(p);
        Release();
    };
    host_.OnRightsChanged = [this] { Release(); };
}

TNetSteering::~TNetSteering() {
    host_.OnRemoteInput = nullptr;
    host_.OnRightsChanged = nullptr;
    host_.OnPlayerLeft = std::move(left_);
    for (int p = 1; p <= 2; ++p) {
        // Only a source still pointing here is restored, so one set since then is left in place.
        if (director_.GetPlayerInput(p) == &input(p))
            director_.SetPlayerInput(p, previous_[std::size_t(p - 1)]);
    }
}

void TNetSteering::ApplyRemoteInput(TPlayerId machine, std::uint16_t bits) {
    const TPlayerRights rights = host_.GetPlayerRights(machine);
    for (int p = 1; p <= 2; ++p) {
        if (!(p == 1 ? rights.JoinP1 : rights.JoinP2)) continue;
        const TPlayerId bound = director_.GetPlayerDXPlay(p);
        // A tank bound to another machine ignores this one's bits.
        if (bound != 0 && bound != machine) continue;
        input(p).Bits = (p == 1 ? bits : bits >> 8) & SixStates;
        if (bound == machine) continue;
        // On an unbound tank the bits stay only if playerFire says they start or join it.
        // Otherwise they are cleared and the tank stays free.
        if (!playerFire_(p)) {
            input(p).Bits = 0;
            continue;
        }
        director_.SetPlayerDXPlay(p, machine);
        if (const platform::dx::TPlayerInfo* info = play_.FindPlayer(machine))
            director_.SetPlayerName(
                p, CutGbk(EncodeGbk(QString::fromStdString(info->Name)), HiscoreNameBytes));
    }
}

void TNetSteering::LocalInput(std::uint16_t bits) {
    // Release runs first, so a tank freed this tick can be claimed by the host's keys in the same
    // call.
    Release();
    ApplyRemoteInput(play_.LocalPlayerId(), bits);
}

void TNetSteering::Release() {
    const auto maySteer = [this](std::uint32_t machine, int p) {
        // A binding may last while its machine is still known to the play and its rights still
        // join that player.
        return play_.FindPlayer(machine) && joins(host_.GetPlayerRights(machine), p);
    };
    for (int p : director_.ReleaseSteering(maySteer)) input(p).Bits = 0;
}

}  // namespace tank
