// WaveStreem
