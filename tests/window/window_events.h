/*
 * Each helper zeroes an SDL event, fills in the fields for one kind of input, addresses it to the
 * test's window and pushes it. Nothing reacts until the window next reads the queue, so a test
 * runs a turn after pushing.
 */
#pragma once
// A player's input as the window receives it, pushed into SDL's queue by the tests.
#include <SDL.h>

#include <string>

#include <glm/vec2.hpp>

namespace truant::window::events {

// Needs a window whose GL context is current on the calling thread.
inline Uint32 windowId() { return SDL_GetWindowID(SDL_GL_GetCurrentWindow()); }

inline void mouse(Uint32 type, glm::vec2 at) {
    SDL_Event e{};
    e.type = type;
    // Motion and button data are different members of the event's union, so the type decides which
    // is filled.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = static_cast<Sint32>(at.x);
        e.motion.y = static_cast<Sint32>(at.y);
        e.motion.windowID = windowId();
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(at.x);
        e.button.y = static_cast<Sint32>(at.y);
        e.button.windowID = windowId();
    }
    SDL_PushEvent(&e);
}

inline void key(Uint32 type, SDL_Keycode k, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.scancode = scancode;
    e.key.windowID = windowId();
    SDL_PushEvent(&e);
}

inline void wheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.windowID = windowId();
    SDL_PushEvent(&e);
}

inline void text(const std::string& typed) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = windowId();
    // Text longer than SDL's fixed buffer is cut to fit, with its closing zero kept.
    SDL_strlcpy(e.text.text, typed.c_str(), sizeof e.text.text);
    SDL_PushEvent(&e);
}

}  // namespace truant::window::events
