// SDL2 window back end.
//
// Supports:
//  - the 640x480 16-colour surface, turned into RGB only when presented, drawn
//    with nearest-neighbour scaling at the largest whole factor that fits the
//    window and letterboxed in black; a window smaller than 640x480 (full
//    screen on a small display) gets the largest picture of the right shape;
//  - a resizable window titled "Zelvora", first opened at the largest whole
//    multiple of 640x480 that fits the display, never resized below 640x480;
//  - Alt+Enter toggles full screen (desktop resolution); the program never
//    sees that key;
//  - redrawing on expose, resize and lost render targets while a key is
//    awaited; the wait sleeps in SDL_WaitEvent, so an idle window uses no CPU;
//  - keys: typed text (SDL_TEXTINPUT) as code page 437, one code per
//    character, 0 for a character code page 437 lacks; Enter (and keypad
//    Enter) 13, Esc 27, Backspace 8, Tab 9; function, cursor and editing keys,
//    and the keypad with Num Lock off, 0. A key that types text is delivered
//    once, through its text;
//  - closing the window (or SIGINT/SIGTERM, which SDL turns into a quit)
//    throws ProgramEnd, before any key still queued is handled;
//  - keys typed ahead (zelvora --chart, --keys) handed over before the user's;
//  - F12 saves the screen as a PNG (backends/save_screenshot.h) and says
//    where, or why not, in the title for a few seconds; the program never
//    sees that key.
//
// Lacks: mouse input, sound, the clipboard, display of input-method
// composition (only committed text arrives), Ctrl+letter combinations (they
// deliver nothing), remembering the window's size or place between runs.
#include "backends/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "backends/save_screenshot.h"
#include "platform/cp437.h"
#include "platform/palette.h"

namespace zelvora {
namespace {

// Room left for a title bar and panels when choosing the first window size.
constexpr int kDecorationMargin = 64;
constexpr const char* kTitle = "Zelvora";
// How long a message stays in the title.
constexpr std::uint32_t kTitleMessageMs = 4000;

// True when a quit or a window-close request waits among the queued events,
// so that closing the window is not held up behind keys typed before it.
bool CloseRequested() {
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  const int count = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  if (count <= 0) return false;
  std::vector<SDL_Event> events(static_cast<std::size_t>(count));
  const int got = SDL_PeepEvents(events.data(), count, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < got; ++i) {
    if (events[static_cast<std::size_t>(i)].window.event == SDL_WINDOWEVENT_CLOSE) return true;
  }
  return false;
}

bool IsKeypadDigit(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_0: case SDLK_KP_1: case SDLK_KP_2: case SDLK_KP_3: case SDLK_KP_4:
    case SDLK_KP_5: case SDLK_KP_6: case SDLK_KP_7: case SDLK_KP_8: case SDLK_KP_9:
    case SDLK_KP_PERIOD:
      return true;
    default:
      return false;
  }
}

// Keys that type no text but still count as a key press (code 0).
bool IsSilentKey(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F12) return true;
  if (key >= SDLK_F13 && key <= SDLK_F24) return true;
  switch (key) {
    case SDLK_UP: case SDLK_DOWN: case SDLK_LEFT: case SDLK_RIGHT:
    case SDLK_HOME: case SDLK_END: case SDLK_PAGEUP: case SDLK_PAGEDOWN:
    case SDLK_INSERT: case SDLK_DELETE: case SDLK_PAUSE: case SDLK_PRINTSCREEN:
      return true;
    default:
      return false;
  }
}

// The code a key press delivers by itself, or -1 when it delivers nothing
// (modifiers, and keys whose character arrives as text input).
int KeyDownCode(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return kEnterKey;
    case SDLK_ESCAPE: return kEscKey;
    case SDLK_BACKSPACE: return kBackspaceKey;
    case SDLK_TAB: return 9;
    default: break;
  }
  if (IsSilentKey(key.sym)) return 0;
  // With Num Lock off the keypad digits move the cursor and type nothing.
  if (IsKeypadDigit(key.sym) && (key.mod & KMOD_NUM) == 0) return 0;
  return -1;
}

// The video drivers worth trying, in SDL's order: those that show a window.
// The off-screen and dummy drivers would open a window nobody sees, and
// Wayland cannot connect without XDG_RUNTIME_DIR (its library would only
// print a complaint of its own).
std::string VisibleDrivers() {
  const bool waylandPossible = SDL_getenv("XDG_RUNTIME_DIR") != nullptr;
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy") continue;
    if (name == "wayland" && !waylandPossible) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

// Why SDL found no display, in the user's terms where the environment tells.
std::string NoDisplayReason() {
  const char* x11 = SDL_getenv("DISPLAY");
  if (x11 && *x11) return std::string("cannot connect to X display ") + x11;
  if (!SDL_getenv("WAYLAND_DISPLAY")) return "DISPLAY is not set";
  return SDL_GetError();
}

}  // namespace

WindowBackend::WindowBackend() : rgb_(kScreenWidth * kScreenHeight) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (!SDL_getenv("SDL_VIDEODRIVER")) {
    const std::string drivers = VisibleDrivers();
    if (drivers.empty()) throw WindowUnavailable("no video driver", true);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw WindowUnavailable(NoDisplayReason(), true);
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "dummy" || driver == "offscreen") {
    SDL_Quit();
    throw WindowUnavailable("video driver " + driver + " shows nothing", true);
  }

  int factor = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    factor = std::max(1, std::min(usable.w / kScreenWidth,
                                  (usable.h - kDecorationMargin) / kScreenHeight));
  }
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * factor, kScreenHeight * factor, SDL_WINDOW_RESIZABLE);
  if (window_) {
    SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
  }
  if (renderer_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
  }
  if (!texture_) {
    const std::string why = SDL_GetError();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    throw WindowUnavailable(why, false);
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_StartTextInput();
}

WindowBackend::~WindowBackend() {
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowBackend::Upload(const Surface& screen) {
  const Surface::Pixels& pixels = screen.pixels();
  for (std::size_t i = 0; i < pixels.size(); ++i) rgb_[i] = kPalette[pixels[i] & 0x0F];
  SDL_UpdateTexture(texture_, nullptr, rgb_.data(), kScreenWidth * sizeof(std::uint32_t));
}

void WindowBackend::Draw() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const int factor = std::min(w / kScreenWidth, h / kScreenHeight);
  SDL_Rect target;
  if (factor >= 1) {
    target.w = kScreenWidth * factor;
    target.h = kScreenHeight * factor;
  } else if (w * kScreenHeight < h * kScreenWidth) {
    target.w = w;
    target.h = w * kScreenHeight / kScreenWidth;
  } else {
    target.w = h * kScreenWidth / kScreenHeight;
    target.h = h;
  }
  target.x = (w - target.w) / 2;
  target.y = (h - target.h) / 2;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void WindowBackend::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowBackend::QueueText(const char* utf8) {
  const std::string_view text(utf8);
  for (std::size_t at = 0; at < text.size();) pending_.push_back(UnicodeToCp437(DecodeUtf8(text, at)));
}

void WindowBackend::TypeAhead(std::string_view keys) {
  for (const char key : keys) pending_.push_back(static_cast<std::uint8_t>(key));
}

void WindowBackend::ShowInTitle(const std::string& text) {
  SDL_SetWindowTitle(window_, (std::string(kTitle) + ": " + text).c_str());
  titleUntil_ = std::max<std::uint32_t>(1, SDL_GetTicks() + kTitleMessageMs);
}

bool WindowBackend::RestoreTitleIfDue() {
  if (titleUntil_ == 0 || !SDL_TICKS_PASSED(SDL_GetTicks(), titleUntil_)) return false;
  SDL_SetWindowTitle(window_, kTitle);
  titleUntil_ = 0;
  return true;
}

void WindowBackend::SavePicture(const Surface& screen) {
  const std::string directory = PicturesDirectory(std::getenv("XDG_PICTURES_DIR"),
                                                  std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  const Result<std::string> saved = SaveScreenshot(screen, directory, std::time(nullptr));
  ShowInTitle(saved.ok() ? "picture saved as " + saved.value() : "no picture saved: " + saved.message());
}

std::uint8_t WindowBackend::WaitKey(const Surface& screen) {
  if (CloseRequested()) throw ProgramEnd{};
  Upload(screen);
  Draw();
  while (pending_.empty()) {
    SDL_Event event;
    // With a message in the title, wake up when it is to go; else sleep.
    RestoreTitleIfDue();
    if (titleUntil_ != 0) {
      const std::int64_t left = static_cast<std::int64_t>(titleUntil_) - SDL_GetTicks();
      if (!SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<std::int64_t>(left, 1, kTitleMessageMs)))) {
        continue;  // its time is up (an error shows again in SDL_WaitEvent)
      }
    } else if (!SDL_WaitEvent(&event)) {
      throw std::runtime_error(SDL_GetError());
    }
    switch (event.type) {
      case SDL_QUIT:
        throw ProgramEnd{};
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw ProgramEnd{};
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          Draw();
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        Upload(screen);
        Draw();
        break;
      case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
        if (enter && (key.mod & KMOD_ALT) != 0) {
          if (!event.key.repeat) ToggleFullScreen();
          break;
        }
        if (key.sym == SDLK_F12) {
          if (!event.key.repeat) SavePicture(screen);
          break;
        }
        const int code = KeyDownCode(key);
        if (code >= 0) pending_.push_back(static_cast<std::uint8_t>(code));
        break;
      }
      case SDL_TEXTINPUT:
        QueueText(event.text.text);
        break;
      default:
        break;
    }
  }
  const std::uint8_t code = pending_.front();
  pending_.pop_front();
  return code;
}

void WindowBackend::ProgramEnded(const Surface&) {}

}  // namespace zelvora
