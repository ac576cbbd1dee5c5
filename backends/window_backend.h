// The desktop-window back end: shows the surface in an SDL2 window and turns
// key presses into the program's character codes. Only the zelvora executable
// uses it; the logic library never sees SDL.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/surface.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace zelvora {

// The window could not be opened. `noDisplay` tells that there is no display
// at all, rather than a display that refused the window.
class WindowUnavailable : public std::runtime_error {
 public:
  WindowUnavailable(const std::string& why, bool noDisplay)
      : std::runtime_error(why), noDisplay_(noDisplay) {}
  bool noDisplay() const { return noDisplay_; }

 private:
  bool noDisplay_;
};

class WindowBackend final : public Backend {
 public:
  // Opens the window titled "Zelvora" at the largest whole multiple of
  // 640x480 that fits the display. Throws WindowUnavailable.
  WindowBackend();
  ~WindowBackend() override;
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  // Keys handed over before any the user presses, in order, as if typed.
  void TypeAhead(std::string_view keys);

  // Presents `screen`, then sleeps in the event queue until a key arrives.
  // Throws ProgramEnd when the window is closed. F12 saves `screen` as a
  // picture and is no key for the program.
  std::uint8_t WaitKey(const Surface& screen) override;
  // Nothing to keep: the window goes when the program exits.
  void ProgramEnded(const Surface& screen) override;

 private:
  void Upload(const Surface& screen);  // palette indices to RGB, into the texture
  void Draw();                         // the texture, scaled and letterboxed
  void ToggleFullScreen();
  // Character codes of a text-input event, one per character, queued.
  void QueueText(const char* utf8);
  // F12: saves the picture and tells the outcome in the title for a while.
  void SavePicture(const Surface& screen);
  void ShowInTitle(const std::string& text);
  // Puts the plain title back once its time has come; true when it did.
  bool RestoreTitleIfDue();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> rgb_;
  std::deque<std::uint8_t> pending_;
  std::uint32_t titleUntil_ = 0;  // SDL ticks when a message in the title ends; 0: none
};

}  // namespace zelvora
