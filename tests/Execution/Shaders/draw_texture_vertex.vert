#version 450
// Beside draw_texture_fragment.frag: one triangle that covers the whole target, with texture coordinates that
// run from 0 to 1 across it.
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_uv;

layout(location = 0) out vec2 out_uv;

void main() {
    gl_Position = vec4(in_position, 0.0, 1.0);
    out_uv = in_uv;
}
