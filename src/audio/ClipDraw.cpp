// ClipDraw
