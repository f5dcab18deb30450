#pragma once
// The show's music and enter sounds: the playlist (the package's melodies or the user's own
// files) with loop, shuffle and one-random play, driven by the music player's end
// notification, and the enter sound of each picture item on a player of its own, each new one
// cutting the previous one off.
//
// Failures never reach the show: a melody that cannot be extracted, opened or played is skipped
// (the next entry plays), and once every entry in a row has failed the music ends. Players are
// made when the first sound plays, so a show without sound asks nothing of the media service.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "saver/package/PackageRecords.h"

namespace glimmerbox {

class MediaPlayer;
class RandomSource;
class SaverData;
struct Platform;

class SaverSound {
  public:
    SaverSound(Platform& platform, SaverData& data, RandomSource& random);
    ~SaverSound();
    SaverSound(const SaverSound&) = delete;
    SaverSound& operator=(const SaverSound&) = delete;

    // While the package is read: the own playlist replaces the melodies when the user chose it,
    // and "PlayOneRandom" keeps one entry drawn at random.
    void PrepareMelodies();
    // The start of the music with the show (nothing with "Mute").
    void StartMusic();

    // Starts that playlist entry; false when it could not be started.
    bool LoadMelody(int32_t index);
    // A melody ended: the next one by the playlist's order.
    void SndPlayNotify();
    void LoadEnterSound(int32_t index);

    // The show finishes or closes: no more notifications, every player closed and every
    // temporary file deleted (never a file of the user's own playlist).
    void StopAll();

    int32_t MelodyCount() const { return melodyCount_; }
    int32_t CurrentMelody() const { return currentMelody_; }
    bool ShuffleDone() const { return shuffleDone_; }
    const std::vector<std::string>& OwnPlaylist() const { return ownPlaylist_; }

  private:
    void MusicEnded(bool success);
    bool ChooseNextMelody();
    void PlayFromCurrent();
    void CloseMusic();
    void DeleteMelodyFile();
    void CloseEnterSound();
    std::optional<std::string> WorkFile(const std::string& stem, const std::string& ext) const;
    MediaPlayer* MusicPlayer();
    MediaPlayer* EnterSoundPlayer();

    Platform& platform_;
    SaverData& data_;
    RandomSource& random_;

    bool usesOwnPlaylist_ = false;
    std::vector<std::string> ownPlaylist_;
    std::vector<MelodyRecord> melodies_;
    int32_t melodyCount_ = 0;
    int32_t currentMelody_ = 0;
    std::vector<int32_t> melodyQueue_;
    bool shuffleDone_ = false;
    // Entries in a row that did not play; the music ends when it reaches the count.
    int32_t failuresInRow_ = 0;
    // The extracted melody being played, deleted when it ends.
    std::optional<std::string> melodyFile_;
    std::optional<std::string> enterSoundFile_;

    std::unique_ptr<MediaPlayer> sndPlay_;
    std::unique_ptr<MediaPlayer> enterSndPlay_;
};

}  // namespace glimmerbox
