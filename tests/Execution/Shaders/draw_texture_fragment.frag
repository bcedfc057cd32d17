#version 450
// An implicit-level read: the level follows from the coordinates'
// derivatives across the quad of pixels, which only a draw has. Writes the
// texel read, both derivatives and the pixel's x.
layout(location = 0) in vec2 in_uv;

layout(set = 0, binding = 1) uniform sampler2D fp_t_2d;

layout(location = 0) out vec4 out_colour;

void main() {
    out_colour = vec4(texture(fp_t_2d, in_uv).r, dFdx(in_uv.x), dFdy(in_uv.y), gl_FragCoord.x);
}
