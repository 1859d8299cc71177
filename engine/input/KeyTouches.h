#pragma once
// Computer keys and MIDI notes played as touches: each key held down is a touch of its own at a
// named node of the running scene, so a scene's ordinary touch handling plays it, with as many
// keys at once as fingers. A MIDI note's velocity becomes the gain of the sound its touch starts.
// Owns: the keys and notes held down, each as a touch id. Threads: main thread only.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/services/SoundPlayer.h"

namespace mt {

class Engine;
class Node;

// A node path (findNodePath) and the point of its box a touch lands on, as fractions (y up).
struct KeyTarget {
    std::string path;
    Vec2 at{0.5f, 0.5f};
};

class KeyTouches {
  public:
    // Touch ids of keys start here (the mouse is 0, touchscreen fingers count up from 1).
    static constexpr int kFirstId = 1000;

    explicit KeyTouches(Engine& e) : engine_(e) {}
    // The first target that is live in the running scene takes the key: the node's ancestors are
    // shown (the node itself may be hidden, as a piano key is while up) and the point is on the
    // screen.
    void bindKey(const std::string& key, std::vector<KeyTarget> targets);
    void bindNote(int note, std::vector<KeyTarget> targets);
    void clearBindings();
    bool hasBindings() const { return !keys_.empty() || !notes_.empty(); }

    // Key names are lower case ("a", ";", "1"). True when the key became (or ended) a touch. Key
    // repeat is ignored.
    bool keyDown(const std::string& key, bool repeat = false);
    bool keyUp(const std::string& key);
    // Velocity 1-127; 0 is a note-off, as MIDI sends it.
    bool noteOn(int note, int velocity);
    bool noteOff(int note);
    // Cancels the touches of every key held (window focus lost, background).
    void cancelAll();
    size_t held() const { return held_.size(); }

    // The gain for an effect started now: the velocity of a note delivered in this frame, in
    // order, else 1.
    float takeGain();

  private:
    struct Held {
        int id;
        Vec2 at;
    };
    // gain < 0: none (a computer key).
    bool press(const std::string& source, const std::vector<KeyTarget>* targets, float gain);
    bool release(const std::string& source);
    bool locate(const std::vector<KeyTarget>& targets, Vec2& at) const;

    Engine& engine_;
    std::map<std::string, std::vector<KeyTarget>> keys_;
    std::map<int, std::vector<KeyTarget>> notes_;
    std::map<std::string, Held> held_;
    // Gains of notes, by the frame in which their touch is delivered.
    std::deque<std::pair<uint64_t, float>> gains_;
};

// Passes everything to the player it wraps; effects take KeyTouches::takeGain() as extra gain.
class KeyGainSoundPlayer : public SoundPlayer {
  public:
    KeyGainSoundPlayer(std::unique_ptr<SoundPlayer> inner, KeyTouches& keys)
        : inner_(std::move(inner)), keys_(keys) {}
    SoundPlayer& inner() { return *inner_; }
    void preloadMusic(const std::string& p) override { inner_->preloadMusic(p); }
    void playMusic(const std::string& p, bool loop) override { inner_->playMusic(p, loop); }
    void stopMusic(bool release) override { inner_->stopMusic(release); }
    void pauseMusic() override { inner_->pauseMusic(); }
    void resumeMusic() override { inner_->resumeMusic(); }
    bool isMusicPlaying() const override { return inner_->isMusicPlaying(); }
    void setMusicVolume(float v) override { inner_->setMusicVolume(v); }
    float musicVolume() const override { return inner_->musicVolume(); }
    void preloadEffect(const std::string& p) override { inner_->preloadEffect(p); }
    unsigned playEffect(const std::string& p, bool loop, float pitch, float pan,
                        float gain) override {
        return inner_->playEffect(p, loop, pitch, pan, gain * keys_.takeGain());
    }
    void stopEffect(unsigned id) override { inner_->stopEffect(id); }
    void stopAllEffects() override { inner_->stopAllEffects(); }
    void pauseAllEffects() override { inner_->pauseAllEffects(); }
    void resumeAllEffects() override { inner_->resumeAllEffects(); }
    void unloadEffect(const std::string& p) override { inner_->unloadEffect(p); }

  private:
    std::unique_ptr<SoundPlayer> inner_;
    KeyTouches& keys_;
};

}  // namespace mt
