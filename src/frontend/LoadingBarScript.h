#pragma once
// The loading screen: loads the level scene "1" in the background and fills a bar with
// the load's progress.
#include "platform/core/component.h"

namespace truant {

class Image;

class LoadingBarScript : public Component {
public:
    Ref<Image> loadingbar;  // drawn in fill mode

    void start() override;
    void LoadButton();
    Routine LoadScene();
};

}  // namespace truant
