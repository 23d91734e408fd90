// A marble dropped on a wooden plank really starts the clip "MarbleHitWood" in the OpenAL driver
// (null output): the contact callback through the sound functions to a sound clip manager over
// the audio engine.
#include <cmath>
#include <cstring>

#include "physics_fixture.h"
#include "zelASource.h"
#include "zelAudioEngine.h"
#include "zelMemoryStream.h"
#include "zelModule.h"

namespace
{

// One second of a 440 Hz tone, 16-bit mono at 22050 Hz, as a RIFF/WAVE file.
std::vector<unsigned char> ToneWave()
{
    const std::uint32_t rate = 22050;
    std::vector<std::int16_t> samples(rate);
    for (std::uint32_t i = 0; i < rate; ++i)
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / rate));
    // Two bytes for each sample: 22050 * 2 = 44100.
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> wave;
    // Copies exactly four characters, so a tag must have four, which is why the format tag ends in
    // a space.
    auto text = [&](const char* t) { wave.insert(wave.end(), t, t + 4); };
    // RIFF numbers are stored low byte first. Shifting gives that order on any host: 22050
    // (0x5622) becomes 22 56 00 00.
    auto u32 = [&](std::uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            wave.push_back(static_cast<unsigned char>(v >> (8 * k)));
    };
    auto u16 = [&](std::uint16_t v)
    {
        wave.push_back(static_cast<unsigned char>(v));
        wave.push_back(static_cast<unsigned char>(v >> 8));
    };
    text("RIFF");
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the data header make 36, so the tone gives 36 + 44100 = 44136.
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    // Format 1 is plain PCM; the next field is the channel count.
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second, which must agree with the rate times the two-byte frame written next.
    u32(rate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(data);
    const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
    wave.insert(wave.end(), bytes, bytes + data);
    return wave;
}

// The manager's clip plays at a position on a source of its own, kept until the end.
class AudioClipMgr : public RecordingSoundClipMgr
{
public:
    explicit AudioClipMgr(CZelAudioEngine* engine) : m_pEngine(engine) {}
    ~AudioClipMgr() override
    {
        // The sources go back to the engine that made them, so the manager has to be destroyed
        // while the engine is still alive.
        for (CZelASource* source : sources)
            m_pEngine->DestroySource(source);
    }
    CZelASource* PlaySoundClipAt(const VTriple& position, const char* name, int flags) override
    {
        // Called for its record in played, which the test reads. The token it returns is dropped,
        // since the caller needs a real source to set the gain on.
        RecordingSoundClipMgr::PlaySoundClipAt(position, name, flags);
        CZelASoundClip* clip = m_pEngine->GetSoundClip(name);
        if (clip == nullptr)
            return nullptr;
        CZelASource* source = m_pEngine->CreateSource();
        if (source == nullptr)
            return nullptr;
        sources.push_back(source);
        source->SetPosition(position);
        source->PlaySoundClip(clip, 0);
        // Sampled right after the start, because a one-second clip could have ended by the time
        // the test looks.
        startedPlaying.push_back(source->IsPlaying());
        return source;
    }
    // Does not call the base method, which expects its own token as the source and would fail the
    // test on a real one.
    void SetSourceGain(CZelASource* source, float gain) override
    {
        gains.push_back(gain);
        source->SetGain(gain);
    }

    std::vector<CZelASource*> sources;
    std::vector<int> startedPlaying;

private:
    CZelAudioEngine* m_pEngine;
};

} // namespace

TEST_F(PhysicsBridge, AMarbleOnAPlankStartsItsClipInTheAudioDriver)
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    ASSERT_NE(stage, nullptr);
    ZELMODULE driver = zelLoadModule((std::string(stage) + "/zeloal.so").c_str());
    ASSERT_NE(driver, nullptr);
    auto create = reinterpret_cast<CZelAudioEngine* (*)()>(zelGetProcAddr(driver, "CreateAudioEngine"));
    auto destroy = reinterpret_cast<void (*)(CZelAudioEngine*)>(zelGetProcAddr(driver, "DestroyAudioEngine"));
    ASSERT_TRUE(create != nullptr && destroy != nullptr);
    CZelAudioEngine* audio = create();
    ASSERT_NE(audio, nullptr);
    audio->Init();
    const std::vector<unsigned char> wave = ToneWave();
    CZelMemoryStream stream(wave.data(), static_cast<ZELDWORD>(wave.size()), 0);
    // The clip must be stored under the very name that the contact will ask for, or GetSoundClip
    // finds nothing and no source is made.
    ASSERT_NE(audio->LoadSoundClip("MarbleHitWood", ZEL_SOUNDCLIP_DETECT, &stream, 0, 0), nullptr);

    {
        // The inner block ends the manager's life before the engine is destroyed below, as its
        // destructor still calls the engine.
        AudioClipMgr manager(audio);
        SetSoundClipManager(&manager);
        float m[16];
        MatIdentity(m);
        TestObject* plank = AddBox(TX_BODY_IMMOBILE, VTriple{10, 0.5f, 10}, m);
        plank->SetCollisionSound(TX_SOUND_WOOD, 1);
        m[13] = 20.0f;
        TestObject* marble = AddBox(TX_BODY_INTERACTIVE, VTriple{0.5f, 0.5f, 0.5f}, m);
        marble->SetCollisionSound(TX_SOUND_MARBLE, 1);
        module->Begin(level);
        // Allows up to 120 frames, two seconds, for the fall, and stops at the first started clip.
        for (int frame = 0; frame < 120 && manager.sources.empty(); ++frame)
            module->Advance(1.0f / 60.0f);
        // Unset before the assertions: a failing ASSERT leaves the test at once, and the global
        // would then point to a destroyed manager.
        SetSoundClipManager(nullptr);

        ASSERT_FALSE(manager.sources.empty());
        EXPECT_EQ(manager.played[0].name, "MarbleHitWood");
        EXPECT_EQ(manager.startedPlaying[0], 1);
        ASSERT_FALSE(manager.gains.empty());
        EXPECT_GT(manager.gains[0], 0.0f);
    }
    audio->Destroy();
    destroy(audio);
    // The engine's code lives in the driver, so unloading has to come after the engine is
    // destroyed.
    zelUnloadModule(driver);
}
