// ReadSpan
