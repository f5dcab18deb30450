/*
 * Plays the show's music playlist and each item's enter sound on two media players that are made
 * on first use. PrepareMelodies fixes the entries and their count. StartMusic begins at entry 0
 * or, with shuffle on, through the shuffle path. Each end notification passes through MusicEnded
 * to SndPlayNotify, which closes the player, deletes the extracted file, asks ChooseNextMelody for
 * the next index and hands it to PlayFromCurrent. Package melodies are extracted to a work file
 * tracked in melodyFile_, while entries of the own playlist are opened where they are.
 */
#include "saver/sound/SaverSound.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/Random.h"
#include "common/Trace.h"
#include "platform/Media.h"
#include "platform/Platform.h"
#include "saver/package/SaverData.h"
#include "saver/sound/OwnPlaylist.h"

namespace glimmerbox {

namespace {

constexpr size_t kLongestExtension = 8;

// The package's extensions become parts of file names in the work folder: anything but a dot
// and a few letters or digits would let a package name a file elsewhere.
std::string SafeExtension(const std::string& ext) {
    bool plain = ext.size() >= 2 && ext.size() <= kLongestExtension && ext[0] == '.' &&
                 std::all_of(ext.begin() + 1, ext.end(),
                             [](unsigned char c) { return std::isalnum(c) != 0; });
    return plain ? ext : std::string();
}

void DeleteFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

bool FileExists(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

SaverSound::SaverSound(Platform& platform, SaverData& data, RandomSource& random)
    : platform_(platform), data_(data), random_(random) {}

SaverSound::~SaverSound() {
    StopAll();
}

void SaverSound::PrepareMelodies() {
    const SaverPackage& package = data_.Package();
    melodies_ = package.Melodies();
    // The header's count is clamped to the number of records actually read, so any index below
    // melodyCount_ has a record; a header count of 5 with 3 records gives 3.
    melodyCount_ =
        std::clamp(package.Header().MelodyCount, 0, static_cast<int32_t>(melodies_.size()));
    const ShowSettings& settings = data_.Settings();
    usesOwnPlaylist_ = settings.UseCustomPlaylist;
    if (usesOwnPlaylist_) {
        ownPlaylist_ = LoadCustomPlayListNoWindow(*platform_.registry,
                                                  package.Strings()[PackageString::SaverName]);
        melodyCount_ = static_cast<int32_t>(ownPlaylist_.size());
    }
    // The chosen entry is copied into slot 0 and the count is cut to 1, so every later index check
    // sees only that entry; with a count of 4 and a draw of 2, entry 2 plays as entry 0.
    if (settings.PlayOneRandom && melodyCount_ > 1) {
        const size_t a = static_cast<size_t>(random_.Random(melodyCount_));
        if (usesOwnPlaylist_) {
            ownPlaylist_[0] = ownPlaylist_[a];
        } else {
            melodies_[0] = melodies_[a];
        }
        melodyCount_ = 1;
    }
}

void SaverSound::StartMusic() {
    currentMelody_ = 0;
    if (data_.Settings().Mute || melodyCount_ <= 0) {
        return;
    }
    if (data_.Settings().ShuffleMelody) {
        // As if a melody had just ended, so that the first one comes from the shuffled order.
        SndPlayNotify();
    } else {
        PlayFromCurrent();
    }
}

MediaPlayer* SaverSound::MusicPlayer() {
    // The player is made on first use and stays null when the platform has no media service; every
    // caller then gives up.
    if (!sndPlay_ && platform_.media) {
        sndPlay_ = platform_.media->CreatePlayer(MediaPurpose::Music);
    }
    return sndPlay_.get();
}

MediaPlayer* SaverSound::EnterSoundPlayer() {
    if (!enterSndPlay_ && platform_.media) {
        enterSndPlay_ = platform_.media->CreatePlayer(MediaPurpose::EnterSound);
    }
    return enterSndPlay_.get();
}

std::optional<std::string> SaverSound::WorkFile(const std::string& stem,
                                                const std::string& ext) const {
    std::optional<std::string> work = data_.WorkFolder();
    if (!work) {
        return std::nullopt;
    }
    // The extension is filtered first, so an extension supplied by the package cannot add path
    // parts to the work file's name.
    return *work + stem + SafeExtension(ext);
}

bool SaverSound::LoadMelody(int32_t index) {
    if (index < 0 || index >= melodyCount_) {
        return false;
    }
    try {
        MediaPlayer* player = MusicPlayer();
        if (!player) {
            return false;
        }
        // Closed first: the extracted melody may take the name of the one playing.
        CloseMusic();
        DeleteMelodyFile();
        std::string path;
        if (usesOwnPlaylist_) {
            // The user's file is played where it is and is never stored in melodyFile_, so
            // DeleteMelodyFile cannot remove it.
            path = ownPlaylist_[static_cast<size_t>(index)];
            if (!FileExists(path)) {
                return false;
            }
        } else {
            const MelodyRecord& melody = melodies_[static_cast<size_t>(index)];
            std::optional<std::string> file = WorkFile("SSSND", melody.Ext);
            if (!file) {
                return false;
            }
            if (ExtractToFile(data_.Package().ProgramPath(), *file,
                              data_.Package().MelodyEntry(melody)) == ExtractResult::Failed) {
                // A partly written file is removed here, because melodyFile_ is not yet tracking
                // it.
                DeleteFile(*file);
                return false;
            }
            path = *file;
            melodyFile_ = path;
        }
        if (!player->Open(path) || !player->Play()) {
            player->Close();
            DeleteMelodyFile();
            return false;
        }
        // The callback is attached only after a successful start, and CloseMusic clears it before
        // every close, so no callback stays attached to a melody the show has closed.
        player->SetEndNotification([this](bool success) { MusicEnded(success); });
        return true;
    } catch (const std::exception& error) {
        Trace(std::string("Err: ") + error.what());
        return false;
    }
}

// Only a successful end counts as played; a melody that could not be decoded still moves the
// playlist on, until every entry in a row has failed.
void SaverSound::MusicEnded(bool success) {
    if (success) {
        failuresInRow_ = 0;
    } else if (++failuresInRow_ >= melodyCount_) {
        CloseMusic();
        DeleteMelodyFile();
        currentMelody_ = -1;
        return;
    }
    SndPlayNotify();
}

void SaverSound::SndPlayNotify() {
    try {
        CloseMusic();
        DeleteMelodyFile();
        if (ChooseNextMelody()) {
            PlayFromCurrent();
        }
    } catch (const std::exception& error) {
        Trace(std::string("Err: ") + error.what());
    }
}

bool SaverSound::ChooseNextMelody() {
    const bool loop = data_.Settings().Loop;
    if (data_.Settings().ShuffleMelody) {
        // The queue is refilled only when it is empty and a non-looping round has not yet
        // finished. Each index is swapped with a random position, and entries are taken from the
        // back.
        if (melodyQueue_.empty() && !shuffleDone_) {
            melodyQueue_.resize(static_cast<size_t>(melodyCount_));
            for (int32_t i = 0; i < melodyCount_; ++i) {
                melodyQueue_[static_cast<size_t>(i)] = i;
            }
            for (int32_t j = 0; j < melodyCount_; ++j) {
                std::swap(melodyQueue_[static_cast<size_t>(j)],
                          melodyQueue_[static_cast<size_t>(random_.Random(melodyCount_))]);
            }
        }
        if (melodyQueue_.empty()) {
            currentMelody_ = -1;
        } else {
            currentMelody_ = melodyQueue_.back();
            melodyQueue_.pop_back();
            // Without Loop, emptying the queue marks the round as finished, so the next call finds
            // an empty queue and returns false.
            if (melodyQueue_.empty() && !loop) {
                shuffleDone_ = true;
            }
        }
    } else {
        ++currentMelody_;
        // Without Loop, the index runs past the end and the range check below returns false; a
        // count of 3 goes 0, 1, 2 and then 3, which ends the music.
        if (currentMelody_ >= melodyCount_ && loop) {
            currentMelody_ = 0;
        }
    }
    return currentMelody_ >= 0 && currentMelody_ < melodyCount_;
}

// Plays the current entry, or the next one that starts; a missing or unreadable entry is
// skipped the way a melody that ended is.
void SaverSound::PlayFromCurrent() {
    while (currentMelody_ >= 0 && currentMelody_ < melodyCount_) {
        if (LoadMelody(currentMelody_)) {
            return;
        }
        // A load failure counts toward the same run as a failed end, so a looping list made only
        // of missing files stops after melodyCount_ attempts.
        if (++failuresInRow_ >= melodyCount_ || !ChooseNextMelody()) {
            currentMelody_ = -1;
            return;
        }
    }
}

void SaverSound::CloseMusic() {
    if (sndPlay_) {
        sndPlay_->SetEndNotification(nullptr);
        sndPlay_->Close();
    }
}

void SaverSound::DeleteMelodyFile() {
    if (melodyFile_) {
        DeleteFile(*melodyFile_);
        melodyFile_.reset();
    }
}

void SaverSound::CloseEnterSound() {
    if (enterSndPlay_) {
        enterSndPlay_->SetEndNotification(nullptr);
        enterSndPlay_->Close();
    }
    if (enterSoundFile_) {
        DeleteFile(*enterSoundFile_);
        enterSoundFile_.reset();
    }
}

void SaverSound::LoadEnterSound(int32_t index) {
    try {
        const std::vector<EnterSoundRecord>& sounds = data_.Package().EnterSounds();
        if (index < 0 || static_cast<size_t>(index) >= sounds.size()) {
            return;
        }
        const EnterSoundRecord& sound = sounds[static_cast<size_t>(index)];
        CloseEnterSound();
        std::optional<std::string> file = WorkFile("SSSnd", sound.Ext);
        MediaPlayer* player = EnterSoundPlayer();
        if (!file || !player) {
            return;
        }
        // Any leftover file with that name is removed before extraction. The name is recorded
        // first so that CloseEnterSound also deletes a partly extracted file.
        DeleteFile(*file);
        enterSoundFile_ = file;
        if (ExtractToFile(data_.Package().ProgramPath(), *file,
                          data_.Package().EnterSoundEntry(sound)) == ExtractResult::Failed) {
            CloseEnterSound();
            return;
        }
        // The file stays recorded while it plays and is deleted when the next enter sound starts
        // or when StopAll runs.
        if (player->Open(*file)) {
            player->Play();
        }
    } catch (const std::exception& error) {
        Trace(std::string("Err: ") + error.what());
    }
}

void SaverSound::StopAll() {
    CloseMusic();
    DeleteMelodyFile();
    CloseEnterSound();
}

}  // namespace glimmerbox
