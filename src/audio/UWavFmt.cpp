// UWavFmt
