/*
 * Takes a reference from the registry and builds the checked file, then the decoder, over the
 * mapped bytes.
 */
#include "voice_dictionary.h"

#include <new>

namespace kelva::synthe {

VoiceDictionary::VoiceDictionary(std::string_view path, VoiceFileRegistry& registry)
    : path_(path), registry_(registry) {
    if (!registry_.Open(path, view_)) throw VoiceFileError("cannot open the voice file");
    try {
        file_.emplace(view_.bytes);
        decoder_ = std::make_unique<WaveDecoder>(file_->Header(), file_->WaveData());
    } catch (const std::bad_alloc&) {
        // The destructor does not run when the constructor throws, so the reference is given back
        // here.
        registry_.Release(view_.fullPath);
        throw VoiceFileError("no memory for the decode buffer");
    } catch (...) {
        registry_.Release(view_.fullPath);
        throw;
    }
    for (int i = 0; i < voice_format::kPitchLevelCount; ++i)
        pitchLevels_[i] = Header().pitchLevels[i] / voice_format::kPitchLevelScale;
}

VoiceDictionary::~VoiceDictionary() {
    // Both were built on the mapped bytes, so they go before the reference does.
    decoder_.reset();
    file_.reset();
    registry_.Release(view_.fullPath);
}

}  // namespace kelva::synthe
