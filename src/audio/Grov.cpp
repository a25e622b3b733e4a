// Grov
