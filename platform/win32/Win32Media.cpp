#include "platform/win32/Win32Media.h"

#include <windows.h>

#include <mmsystem.h>
// mmsystem.h first: the digital-video commands build on its types.
#include <digitalv.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/shared/MediaDuration.h"
#include "platform/win32/Win32Shell.h"

namespace glimmerbox {

namespace {

constexpr wchar_t kNotifyWindowClass[] = L"GlimmerboxMediaNotify";
// The kind of a file is told by its first bytes; only an MP3's length needs more.
constexpr DWORD kHeadBytes = 64 * 1024;

template <typename Parameters>
MCIERROR Command(MCIDEVICEID device, UINT message, DWORD_PTR flags, Parameters& parameters) {
    return mciSendCommandW(device, message, flags, reinterpret_cast<DWORD_PTR>(&parameters));
}

std::vector<uint8_t> ReadHead(const std::wstring& file) {
    std::vector<uint8_t> head;
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return head;
    }
    head.resize(kHeadBytes);
    DWORD read = 0;
    if (!ReadFile(handle, head.data(), kHeadBytes, &read, nullptr)) {
        read = 0;
    }
    head.resize(read);
    CloseHandle(handle);
    return head;
}

bool IsReadableFile(const std::wstring& file) {
    DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(handle);
    return true;
}

// The standard devices for a kind of content, for a file its extension does not describe or
// whose device cannot read it: an AVI of a codec without a Video for Windows decoder may still
// play through DirectShow.
std::vector<const wchar_t*> DevicesForContent(const std::wstring& file) {
    switch (ProbeMedia(ReadHead(file)).format) {
        case MediaFormat::Wav:
            return {L"waveaudio"};
        case MediaFormat::Midi:
            return {L"sequencer"};
        case MediaFormat::Avi:
            return {L"avivideo", L"mpegvideo"};
        case MediaFormat::Mp3:
        case MediaFormat::Mp4:
        case MediaFormat::Asf:
        case MediaFormat::Mpeg:
            return {L"mpegvideo"};
        case MediaFormat::Swf:
        case MediaFormat::Unknown:
            return {};
    }
    return {};
}

MCIDEVICEID OpenDevice(const std::wstring& file) {
    MCI_OPEN_PARMSW open{};
    open.lpstrElementName = file.c_str();
    if (Command(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, open) == 0) {
        return open.wDeviceID;
    }
    for (const wchar_t* type : DevicesForContent(file)) {
        open = {};
        open.lpstrElementName = file.c_str();
        open.lpstrDeviceType = type;
        if (Command(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_OPEN_TYPE | MCI_WAIT, open) == 0) {
            return open.wDeviceID;
        }
    }
    return 0;
}

class MciPlayer : public MediaPlayer {
  public:
    explicit MciPlayer(EventLoop& loop) : loop_(loop) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = NotifyWindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kNotifyWindowClass;
        // Registered by the first player; the later ones find it there.
        RegisterClassExW(&windowClass);
        window_ = CreateWindowExW(0, kNotifyWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  instance, nullptr);
        if (window_ != nullptr) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
    }

    ~MciPlayer() override {
        Close();
        if (window_ != nullptr) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
    }

    bool Open(std::string_view path) override {
        Close();
        std::wstring file = WidePath(path);
        if (window_ == nullptr || !IsReadableFile(file)) {
            return false;
        }
        state_ = State::Ready;
        device_ = OpenDevice(file);
        if (device_ == 0) {
            failed_ = true;
            return true;
        }
        MCI_GETDEVCAPS_PARMS caps{};
        caps.dwItem = MCI_GETDEVCAPS_HAS_VIDEO;
        hasVideo_ = Command(device_, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM | MCI_WAIT, caps) == 0 &&
                    caps.dwReturn != 0;
        ApplyVolume();
        PlaceVideo();
        return true;
    }

    bool Play() override {
        switch (state_) {
            case State::Closed:
                return false;
            case State::Playing:
                return true;
            case State::Ended:
                if (failed_ || !autoRewind_) {
                    // Nothing left to play: a file that failed fails again, one that ended
                    // ends again at once.
                    PostEnd(!failed_);
                    return true;
                }
                {
                    MCI_SEEK_PARMS seek{};
                    Command(device_, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, seek);
                }
                break;
            case State::Ready:
            case State::Stopped:
                break;
        }
        if (failed_) {
            state_ = State::Ended;
            PostEnd(false);
            return true;
        }
        // The panel may have been placed or sized since the video was given to it.
        PlaceVideo();
        MCI_PLAY_PARMS play{};
        play.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
        if (Command(device_, MCI_PLAY, MCI_NOTIFY, play) != 0) {
            failed_ = true;
            state_ = State::Ended;
            PostEnd(false);
            return true;
        }
        state_ = State::Playing;
        return true;
    }

    void Stop() override {
        ++generation_;
        if (state_ != State::Playing) {
            return;
        }
        // Paused where it is, so that the next Play goes on from there; a device that cannot
        // pause is stopped, which keeps the position on most devices.
        MCI_GENERIC_PARMS parameters{};
        if (Command(device_, MCI_PAUSE, MCI_WAIT, parameters) != 0) {
            Command(device_, MCI_STOP, MCI_WAIT, parameters);
        }
        DropNotifications();
        state_ = State::Stopped;
    }

    void Close() override {
        ++generation_;
        if (device_ != 0) {
            MCI_GENERIC_PARMS parameters{};
            Command(device_, MCI_CLOSE, MCI_WAIT, parameters);
            device_ = 0;
        }
        DropNotifications();
        state_ = State::Closed;
        failed_ = false;
        hasVideo_ = false;
    }

    void SetEndNotification(std::function<void(bool)> onEnd) override { onEnd_ = std::move(onEnd); }
    void SetAutoRewind(bool rewind) override { autoRewind_ = rewind; }

    void SetVolume(int32_t volume) override {
        volume_ = std::clamp(volume, 0, 1000);
        ApplyVolume();
    }

    std::optional<ScreenRect> VideoRect() override {
        if (device_ == 0 || !hasVideo_) {
            return std::nullopt;
        }
        // The rectangle comes back as left, top, width and height.
        MCI_DGV_RECT_PARMS where{};
        if (Command(device_, MCI_WHERE, MCI_DGV_WHERE_SOURCE | MCI_WAIT, where) != 0 ||
            where.rc.right <= 0 || where.rc.bottom <= 0) {
            return std::nullopt;
        }
        return ScreenRect{0, 0, int32_t(where.rc.right), int32_t(where.rc.bottom)};
    }

    void ShowVideoIn(ChildPanel* panel) override {
        panel_ = panel;
        PlaceVideo();
    }

  private:
    enum class State { Closed, Ready, Playing, Stopped, Ended };

    static LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
        if (message == MM_MCINOTIFY) {
            auto* player = reinterpret_cast<MciPlayer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (player != nullptr) {
                player->Notified(wParam, static_cast<MCIDEVICEID>(lParam));
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void Notified(WPARAM result, MCIDEVICEID device) {
        // Reports of a device this player has let go of, or of a play it stopped itself, are
        // not the end of the current play; neither are a play's superseded or aborted ones.
        // Some devices (Wine's DirectShow one) name no device in their report.
        if ((device != device_ && device != 0) || state_ != State::Playing) {
            return;
        }
        if (result == MCI_NOTIFY_SUCCESSFUL) {
            state_ = State::Ended;
            PostEnd(true);
        } else if (result == MCI_NOTIFY_FAILURE) {
            failed_ = true;
            state_ = State::Ended;
            PostEnd(false);
        }
    }

    // A device posts its report when the play ends; one posted just before a Stop or Close
    // took effect must not be taken for the end of a later play.
    void DropNotifications() {
        if (window_ == nullptr) {
            return;
        }
        MSG message;
        while (PeekMessageW(&message, window_, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) {
        }
    }

    void ApplyVolume() {
        if (device_ == 0) {
            return;
        }
        // The digital-video devices take a volume; the others refuse the command and play at
        // the system's volume.
        MCI_DGV_SETAUDIO_PARMSW audio{};
        audio.dwItem = MCI_DGV_SETAUDIO_VOLUME;
        audio.dwValue = static_cast<DWORD>(volume_);
        Command(device_, MCI_SETAUDIO, MCI_DGV_SETAUDIO_ITEM | MCI_DGV_SETAUDIO_VALUE | MCI_WAIT,
                audio);
    }

    void PlaceVideo() {
        if (device_ == 0 || !hasVideo_) {
            return;
        }
        MCI_DGV_WINDOW_PARMSW window{};
        HWND panel = panel_ != nullptr ? reinterpret_cast<HWND>(panel_->NativeHandle()) : nullptr;
        if (panel != nullptr) {
            window.hWnd = panel;
            Command(device_, MCI_WINDOW, MCI_DGV_WINDOW_HWND | MCI_WAIT, window);
            RECT client{};
            GetClientRect(panel, &client);
            // Left, top, width and height, as the device takes a rectangle.
            MCI_DGV_PUT_PARMS put{};
            put.rc = RECT{0, 0, client.right - client.left, client.bottom - client.top};
            Command(device_, MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT | MCI_WAIT, put);
            return;
        }
        // The device's own window would appear over the show when the play starts, even when
        // hidden before; the player's message-only window takes the picture and shows nothing.
        window.hWnd = window_;
        Command(device_, MCI_WINDOW, MCI_DGV_WINDOW_HWND | MCI_WAIT, window);
    }

    // The report goes through the loop, so that the handler never runs inside a call of this
    // player and may close, reopen or destroy it.
    void PostEnd(bool success) {
        loop_.Post([this, alive = std::weak_ptr<bool>(alive_), generation = generation_, success] {
            if (alive.expired() || generation != generation_) {
                return;
            }
            if (std::function<void(bool)> onEnd = onEnd_) {
                onEnd(success);
            }
        });
    }

    EventLoop& loop_;
    HWND window_ = nullptr;
    MCIDEVICEID device_ = 0;
    ChildPanel* panel_ = nullptr;
    State state_ = State::Closed;
    bool failed_ = false;
    bool hasVideo_ = false;
    bool autoRewind_ = false;
    int32_t volume_ = 1000;
    uint64_t generation_ = 0;
    std::function<void(bool)> onEnd_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

Win32Media::Win32Media(EventLoop& loop) : loop_(loop) {}

// Every purpose gets the same kind of player: what it shows depends only on whether it is
// given a panel.
std::unique_ptr<MediaPlayer> Win32Media::CreatePlayer(MediaPurpose) {
    return std::make_unique<MciPlayer>(loop_);
}

}  // namespace glimmerbox
