#pragma once
// On the player: looks for a vehicle straight ahead, shows the HUD's sit-in button while
// one is there, and on a press (or the keyboard key) fades the screen, takes the on-foot
// controls away and asks the vehicle to take the player. `startSitIn` seats the player at
// once, for levels that start in the vehicle.
#include "platform/core/component.h"
#include "platform/core/enum_traits.h"
#include "platform/physics/physics_world.h"
#include "platform/time/routine.h"
#include "platform/vehicle/vehicle_settings.h"

namespace truant {

class Button;
class GameManager;

enum class PlayerType { FPS = 0, TPS = 1 };

template <>
struct EnumTraits<PlayerType> {
    static constexpr const char* name = "PlayerType";
    static inline const std::vector<std::pair<std::string, int>> values = {{"FPS", 0}, {"TPS", 1}};
};

class EnterExitPlayer : public Component {
public:
    VehicleSettings settings;
    PlayerType playerType = PlayerType::FPS;
    Ref<GameObject> rootOfPlayer;
    float maxRayDistance = 2.0f;
    float rayHeight = 1.0f;
    Ref<GameObject> TPSCamera;
    Ref<GameManager> gameManager;
    Ref<Button> SitInCar;
    bool showGui = false;
    RaycastHit hit2;

    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;

    void Sitin();
    void startSitIn(Ref<Transform> Mycar);
    Routine SitCar(Ref<Transform> car);

private:
    void findGameManager();
    void sendEnterRequest(Transform& car);
};

}  // namespace truant
