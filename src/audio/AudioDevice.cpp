// The audio device.
#include "audio/AudioDevice.h"

namespace Audio {

namespace {
bool g_noDevice = false;
bool g_software = false;
std::unique_ptr<AudioDevice> g_device;
}  // namespace

void SetAudioFlags(bool noAudioDevice, bool softwareAudioDevice)
{
    g_noDevice = noAudioDevice;
    g_software = softwareAudioDevice;
}

void AudioDevice::Update(float elapsedSeconds)
{
    if (!shutDown_) playedSeconds_ += elapsedSeconds;
}

void AudioDevice::Shutdown()
{
    shutDown_ = true;
    streams_.clear();
}

AudioDevice* GetAudioDevice()
{
    if (!g_device && !g_noDevice) g_device = std::make_unique<AudioDevice>(g_software);
    return g_device.get();
}

void DestroyAudioDevice()
{
    g_device.reset();
}

MusicPlayer& GetMusicPlayer()
{
    static MusicPlayer player;
    return player;
}

}  // namespace Audio
