#pragma once
// Computer tanks: smart ones walk down the cost map towards the base, the others wander with a
// bias towards it; all fire at odds set by the difficulty and their kind.

#include "tank/game/rules/DefineSpriteCostMap.h"
#include "tank/game/rules/DefineSpriteTank.h"

namespace tank {

class TEnemyTank : public TTankSprite {
public:
    explicit TEnemyTank(TSprite* parent);

    int WeaponTimer = 120;
    int Heading = 0;  // drive command given every Think: 0 to 3 a direction, 4 brake
    int StepCount = 0;
    bool Smart = false;

    void HandleContact(TSprite* other, bool& done) override;
    void BeginDying() override;
    void Think() override;

private:
    void SteerSmart(int col, int row, int fd);
    void SteerRandomly(int col, int row, int fd);
    void FireAtRandom(int fd);
};

// One step of the cost-map rebuild schedule (the director's CostMapCounter).
void CostMapSchedule();
// Rebuilds one cost map from the current maps and standing tanks.
void BuildCostMap(TCostMap& map, TCostMapMode mode);

}  // namespace tank
