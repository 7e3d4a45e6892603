# Sourced by the microphone tests. make_noisy_voice <folder> [channels]: writes <folder>/noisy.wav,
# a spoken sentence with pink noise 4 s before and 2.5 s after it (48 kHz, 32-bit float), and
# sets SPEECH_START, SPEECH_END and LENGTH in seconds.
make_noisy_voice() {
    local dir="$1" channels="${2:-1}"
    espeak-ng -w "$dir/voice.wav" "The quick brown fox jumps over the lazy dog. Noise suppression keeps a voice clear in a noisy room."
    sox -V1 "$dir/voice.wav" -r 48000 -c 1 -b 32 -e float "$dir/voice48.wav" vol 0.9
    SPEECH_START=4
    SPEECH_END=$(awk -v d="$(soxi -D "$dir/voice48.wav")" 'BEGIN { printf "%.3f", 4 + d }')
    sox -V1 "$dir/voice48.wav" "$dir/padded.wav" pad 4 2.5
    LENGTH=$(soxi -D "$dir/padded.wav")
    sox -V1 -n -r 48000 -c 1 -b 32 -e float "$dir/noise.wav" synth "$LENGTH" pinknoise vol 0.02
    if [ "$channels" = 2 ]; then
        sox -V1 -n -r 48000 -c 1 -b 32 -e float "$dir/noise2.wav" synth "$LENGTH" pinknoise vol 0.02
        sox -V1 -m "$dir/padded.wav" "$dir/noise.wav" "$dir/left.wav"
        sox -V1 -m "$dir/padded.wav" "$dir/noise2.wav" "$dir/right.wav"
        sox -V1 -M "$dir/left.wav" "$dir/right.wav" "$dir/noisy.wav"
    else
        sox -V1 -m "$dir/padded.wav" "$dir/noise.wav" "$dir/noisy.wav"
    fi
}
