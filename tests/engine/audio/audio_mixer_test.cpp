/*
 * Tests the mixer from its JSON asset to the volume a playing voice ends up with. Sources are
 * routed to a group, a decibel value is set through an exposed parameter, a frame is run, and the
 * voice snapshot is read back. Groups form a tree under one root, and a voice's volume is its
 * source's own volume scaled by the gains along that tree. The remaining tests cover group lookup,
 * range handling, refusal of malformed mixer files, and prefab fields that name a clip and a
 * group.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/prefab_loader.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/world.h"
#include "tests/engine/audio/audio_fixture.h"

using namespace engine;
using namespace audiotest;

namespace {

class AudioMixerTest : public AudioTest {
protected:
  // A fatal assertion in SetUp keeps the test body from running, so tests can use mixer and clip
  // without checking them.
  void SetUp() override {
    AudioTest::SetUp();
    mixer = AudioMixer::Load("Audio/MainMixer");
    clip = AudioClip::Load("Sounds/second");
    ASSERT_TRUE(mixer && clip);
  }
  // Loops the one-second clip so that it cannot run out while a test steps frames. The first
  // matching group is taken, and at(0) throws if nothing matches, which fails the test at the
  // misspelled name.
  AudioSource* PlayOn(const std::string& object, const std::string& group) {
    AudioSource* s = MakeSource(object, clip);
    s->loop = true;
    s->outputAudioMixerGroup = mixer->FindMatchingGroups(group).at(0);
    s->Play();
    return s;
  }
  // Returns -1 unless the object has exactly one voice. No real volume is negative, so a missing
  // or doubled voice fails the comparison instead of passing as silence.
  float VolumeOf(const std::string& object) {
    auto v = VoicesOf(object);
    return v.size() == 1 ? v[0].volume : -1.f;
  }
  std::shared_ptr<AudioMixer> mixer;
  std::shared_ptr<AudioClip> clip;
};

TEST_F(AudioMixerTest, PackedMixerHasTheGameCategoriesUnderMaster) {
  std::vector<std::string> paths;
  for (auto& g : mixer->groups()) paths.push_back(g->path());
  EXPECT_EQ(paths, (std::vector<std::string>{"Master", "Master/BGSoundGroup", "Master/GameSoundGroup", "Master/VoiceGroup"}));
  for (const char* p : {"BGSoundGroup", "GameSoundGroup", "VoiceGroup"}) {
    // Starts away from the expected 0, so the check below fails if GetFloat leaves it unwritten.
    float db = 1;
    EXPECT_TRUE(mixer->GetFloat(p, db)) << p;
    EXPECT_EQ(db, 0.f) << p;
  }
  EXPECT_EQ(AudioMixer::Load("Audio/MainMixer"), mixer) << "every caller shares one mixer";
}

struct MatchCase {
  std::string query;
  std::vector<std::string> names;
};

class FindMatchingGroupsTest : public AudioMixerTest, public ::testing::WithParamInterface<MatchCase> {};

// Matching runs on the full path but the names are compared, in the mixer's group order. The query
// Master therefore lists all four groups, since each path begins with it, while voicegroup finds
// none because case counts.
TEST_P(FindMatchingGroupsTest, ListsGroupsWhosePathContainsTheQuery) {
  std::vector<std::string> names;
  for (auto& g : mixer->FindMatchingGroups(GetParam().query)) names.push_back(g->name);
  EXPECT_EQ(names, GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, FindMatchingGroupsTest,
    ::testing::Values(MatchCase{"Master", {"Master", "BGSoundGroup", "GameSoundGroup", "VoiceGroup"}},
                      MatchCase{"BGSoundGroup", {"BGSoundGroup"}}, MatchCase{"Master/VoiceGroup", {"VoiceGroup"}},
                      MatchCase{"SoundGroup", {"BGSoundGroup", "GameSoundGroup"}}, MatchCase{"voicegroup", {}},
                      MatchCase{"Reverb", {}}));

TEST_F(AudioMixerTest, MinusEightyDecibelsSilencesOnlyItsGroupAndZeroRestoresIt) {
  PlayOn("Music", "BGSoundGroup");
  PlayOn("Sfx", "GameSoundGroup");
  Frames(1);
  ASSERT_EQ(VolumeOf("Music"), 1.f);

  ASSERT_TRUE(mixer->SetFloat("BGSoundGroup", -80.f));
  Frames(1);
  // Exactly zero, although 10^(-80/20) would be 0.0001: the bottom of the range is treated as
  // silence.
  EXPECT_EQ(VolumeOf("Music"), 0.f);
  EXPECT_EQ(VolumeOf("Sfx"), 1.f);

  ASSERT_TRUE(mixer->SetFloat("BGSoundGroup", 0.f));
  Frames(1);
  EXPECT_EQ(VolumeOf("Music"), 1.f);
}

TEST_F(AudioMixerTest, GroupVolumeScalesTheSourcesOwnVolume) {
  AudioSource* s = PlayOn("Sfx", "GameSoundGroup");
  s->volume = 0.5f;
  mixer->SetFloat("GameSoundGroup", -13.f);
  Frames(1);
  // Decibels become a factor of 10^(dB/20), so -13 dB is about 0.224, and half of that leaves
  // about 0.112.
  EXPECT_NEAR(VolumeOf("Sfx"), 0.5f * std::pow(10.f, -13.f / 20.f), 1e-5);
}

TEST_F(AudioMixerTest, SilencingTheRootSilencesEveryGroupBelowIt) {
  PlayOn("Music", "BGSoundGroup");
  PlayOn("Voice", "VoiceGroup");
  AudioSource* direct = MakeSource("Direct", clip);
  direct->Play();
  // The parameter is called MasterVolume while the group is called Master: SetFloat goes by
  // exposed parameter names, which need not equal group names.
  mixer->SetFloat("MasterVolume", -80.f);
  Frames(1);
  EXPECT_EQ(VolumeOf("Music"), 0.f);
  EXPECT_EQ(VolumeOf("Voice"), 0.f);
  EXPECT_EQ(VolumeOf("Direct"), 1.f) << "a source without a group bypasses the mixer";
}

struct SetFloatCase {
  std::string label;
  float value;
  bool accepted;
  float stored;
};

class SetFloatTest : public AudioMixerTest, public ::testing::WithParamInterface<SetFloatCase> {};

TEST_P(SetFloatTest, StoresDecibelsWithinRange) {
  const SetFloatCase& c = GetParam();
  // Puts a known value in first, so that a refused value can be seen to leave the stored one
  // alone.
  mixer->SetFloat("GameSoundGroup", -13.f);
  EXPECT_EQ(mixer->SetFloat("GameSoundGroup", c.value), c.accepted);
  float db = 0;
  ASSERT_TRUE(mixer->GetFloat("GameSoundGroup", db));
  EXPECT_EQ(db, c.stored);
}

// Finite values outside -80 to 20 are accepted and clamped, so 50 is stored as 20 and -200 as -80.
// NaN and infinity are refused, and the -13 set before them stays.
INSTANTIATE_TEST_SUITE_P(Values, SetFloatTest,
                         ::testing::Values(SetFloatCase{"InRange", -6.f, true, -6.f},
                                           SetFloatCase{"TooLoud", 50.f, true, 20.f},
                                           SetFloatCase{"BelowSilence", -200.f, true, -80.f},
                                           SetFloatCase{"NotANumber", std::nanf(""), false, -13.f},
                                           SetFloatCase{"Infinite", INFINITY, false, -13.f}),
                         [](const auto& info) { return info.param.label; });

TEST_F(AudioMixerTest, UnknownParameterIsRefusedWithAWarning) {
  testsupport::LogRecorder log;
  // An arbitrary start value, which shows that a failed GetFloat does not touch its output.
  float db = 7;
  EXPECT_FALSE(mixer->SetFloat("MusicVolume", -10.f));
  EXPECT_FALSE(mixer->GetFloat("MusicVolume", db));
  EXPECT_EQ(db, 7.f);
  EXPECT_TRUE(log.Contains("AUDIO: mixer 'MainMixer' exposes no parameter 'MusicVolume'"));
}

TEST_F(AudioMixerTest, ClearFloatReturnsToTheAssetValue) {
  mixer->SetFloat("VoiceGroup", -30.f);
  EXPECT_TRUE(mixer->ClearFloat("VoiceGroup"));
  float db = 1;
  mixer->GetFloat("VoiceGroup", db);
  EXPECT_EQ(db, 0.f);
}

// Checks 10^(dB/20) at easy points, 20 dB being ten times and -6.0206 dB half, and that values at
// or below -80 give no gain.
TEST(DecibelToLinear, MapsDecibelsToGain) {
  const std::vector<std::pair<float, float>> cases = {{0.f, 1.f}, {20.f, 10.f}, {-20.f, 0.1f}, {-6.0206f, 0.5f},
                                                      {-80.f, 0.f}, {-120.f, 0.f}};
  for (auto [db, gain] : cases) EXPECT_NEAR(AudioMixer::DecibelToLinear(db), gain, 1e-4) << db << " dB";
}

struct BadMixer {
  std::string label;
  std::string json;
  std::string error;
};

class BadMixerTest : public AudioTest, public ::testing::WithParamInterface<BadMixer> {};

// Takes each bad document down both routes. FromJson hands back the bare reason through its error
// argument; Load returns null as well and logs the same reason behind a prefix with the resource
// path.
TEST_P(BadMixerTest, IsRefusedAsAWhole) {
  const BadMixer& c = GetParam();
  std::string error;
  EXPECT_EQ(AudioMixer::FromJson(nlohmann::json::parse(c.json), error), nullptr);
  EXPECT_NE(error.find(c.error), std::string::npos) << error;

  Write("Audio/Broken.json", c.json);
  testsupport::LogRecorder log;
  EXPECT_EQ(AudioMixer::Load("Audio/Broken"), nullptr);
  EXPECT_TRUE(log.Contains("AUDIO: mixer 'Audio/Broken': " + c.error));
}

// Each document breaks one rule only. The second A in DuplicateName has a parent, so it is not
// refused as a second root, and in ParentAfterChild group B does exist but is listed after C,
// which needs it: parents must come first.
INSTANTIATE_TEST_SUITE_P(
    Files, BadMixerTest,
    ::testing::Values(
        BadMixer{"NotAnObject", "[1, 2]", "the top level must be an object"},
        BadMixer{"NoGroups", R"({"name": "M"})", "groups: expected a non-empty array"},
        BadMixer{"NamelessGroup", R"({"groups": [{"volume": 0}]})", "groups[0]: each group needs a name"},
        BadMixer{"DuplicateName", R"({"groups": [{"name": "A"}, {"name": "A", "parent": "A"}]})",
                 "groups[1]: a second group named 'A'"},
        BadMixer{"TwoRoots", R"({"groups": [{"name": "A"}, {"name": "B"}]})", "groups[1]: a second group without a parent"},
        BadMixer{"ParentAfterChild", R"({"groups": [{"name": "A"}, {"name": "C", "parent": "B"}, {"name": "B", "parent": "A"}]})",
                 "groups[1].parent: no group 'B' listed before it"},
        BadMixer{"VolumeOutOfRange", R"({"groups": [{"name": "A", "volume": 40}]})", "groups[0].volume"},
        BadMixer{"VolumeNotNumber", R"({"groups": [{"name": "A", "volume": "loud"}]})", "groups[0].volume"},
        BadMixer{"ExposedUnknownGroup", R"({"groups": [{"name": "A"}], "exposedParameters": {"Vol": "B"}})",
                 "exposedParameters.Vol: expected the name of a group"}),
    [](const auto& info) { return info.param.label; });

TEST_F(AudioMixerTest, PrefabFieldsNameTheClipAndTheOutputGroup) {
  const auto node = nlohmann::json::parse(R"({
    "name": "Jingle",
    "components": [{"type": "AudioSource", "clip": "Sounds/quarter", "loop": true, "volume": 0.5,
                    "playOnAwake": false,
                    "outputAudioMixerGroup": {"mixer": "Audio/MainMixer", "group": "VoiceGroup"}}]
  })");
  GameObject* tmpl = PrefabLoader::BuildPrefab(node, World::TemplateScene(), "jingle.prefab.json");
  ASSERT_NE(tmpl, nullptr);
  auto* s = tmpl->GetComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->clip, nullptr);
  EXPECT_EQ(s->clip->name, "quarter");
  EXPECT_TRUE(s->loop);
  EXPECT_FALSE(s->playOnAwake);
  ASSERT_NE(s->outputAudioMixerGroup, nullptr);
  EXPECT_EQ(s->outputAudioMixerGroup->path(), "Master/VoiceGroup");
  // The file's mixer path must lead to the same shared mixer the fixture loaded; with a separate
  // copy, SetFloat on one would not reach sources routed through the other.
  EXPECT_EQ(s->outputAudioMixerGroup->audioMixer(), mixer.get());
  // This template was built directly in the shared template scene, so the test removes it itself.
  DestroyImmediate(tmpl);
}

// One field that cannot be resolved refuses the whole prefab, rather than giving a source that
// would bypass the mixer.
TEST_F(AudioMixerTest, PrefabWithAnUnknownGroupIsRefused) {
  const auto node = nlohmann::json::parse(R"({
    "name": "Jingle",
    "components": [{"type": "AudioSource", "outputAudioMixerGroup": {"mixer": "Audio/MainMixer", "group": "Reverb"}}]
  })");
  testsupport::LogRecorder log;
  EXPECT_EQ(PrefabLoader::BuildPrefab(node, World::TemplateScene(), "jingle.prefab.json"), nullptr);
  EXPECT_TRUE(log.Contains("no group matching 'Reverb'"));
}

}  // namespace
