# Which layer may include which: checked over every #include "..." of src/ and apps/ as
# part of the build (check_layers.cmake), so a wrong include fails the build.
#
# A file's layer is its folder: platform/core, platform/<module> (any other folder of the
# engine), game (every other folder of src/: the game's components) and app (apps/). An
# included header's layer is read from its path the same way; headers of other libraries
# (<...>) are not checked.

# layer            the layers it may include
set(TRUANT_LAYER_EDGES
    # The core owns the scene tree, the components and the guarded call, on the clock and
    # routines of time/; its field readers read the scene file's JSON values (scene/json_doc.h).
    # The engine (platform/engine: the frame, the modules, the input, the scenes, the
    # services), the UI and every other module sit above it.
    "platform/core     platform/core platform/time platform/scene"
    "platform          platform"
    "game              game platform"
    "app               app game platform")

# Includes that break the table today and are on their way out: "file -> included header".
# An entry that no longer matches an include is reported, so that it gets removed.
set(TRUANT_LAYER_EXCEPTIONS)
