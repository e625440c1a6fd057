// Writes notify.wav: a short two-tone chime, 16-bit mono PCM at 22050 Hz.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Little-endian, as RIFF stores every field: the low byte goes first.
void Put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    constexpr int kRate = 22050;
    constexpr double kPi = 3.14159265358979323846;
    std::vector<std::int16_t> samples;
    const double tones[] = {880.0, 1318.5};
    for (double freq : tones) {
        // Each tone lasts 0.18 s: 22050 * 18 / 100 = 3969 samples. Both tones together make 7938
        // samples, which is 15876 data bytes.
        const int n = kRate * 18 / 100;
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The sound decays as e^-14t and fades in linearly over the first 200 samples (about 9
            // ms) so it starts without a click. t restarts for the second tone, so it gets its own
            // attack.
            const double envelope = std::exp(-t * 14.0) * std::min(1.0, i / 200.0);
            samples.push_back(static_cast<std::int16_t>(std::sin(2 * kPi * freq * t) * envelope * 12000));
        }
    }
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    for (char c : {'R', 'I', 'F', 'F'}) out.push_back(c);
    // The RIFF size counts everything after this field: the 36 header bytes that follow plus the
    // data, 15912 here.
    Put32(out, 36 + dataBytes);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) out.push_back(c);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    // Byte rate and block align for one 16-bit channel at 2 bytes per sample: 44100 and 2.
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    for (char c : {'d', 'a', 't', 'a'}) out.push_back(c);
    Put32(out, dataBytes);
    for (std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The program exits 0 only when every byte was written and the close succeeded. Otherwise it
    // exits 1, or 2 for wrong usage.
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
