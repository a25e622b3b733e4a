// ClipRender
