/*
 * Appends audio events to one program-wide list, built on first use; a full list loses its oldest
 * 2,048 events before the next is added, leaving 2,049.
 */
#include "engine/audio/AudioJournal.h"

namespace engine {

namespace {
std::vector<AudioEvent>& Events() {
    static std::vector<AudioEvent> events;
    return events;
}
}  // namespace

const std::vector<AudioEvent>& AudioJournal::events() { return Events(); }
void AudioJournal::Clear() { Events().clear(); }
void AudioJournal::Record(AudioEvent e) {
    auto& events = Events();
    if (events.size() >= kMaxEvents) events.erase(events.begin(), events.begin() + kMaxEvents / 2);
    events.push_back(std::move(e));
}

}  // namespace engine
