#version 450
// Reads of every texture kind the host creates, one word of the result
// buffer per value: fetches from two levels, linear filtering with wrapped
// coordinates, gathers (with an offset, and of depth compares), a 3D fetch,
// the six faces of a cube, array layers, a buffer texture, one sample of a
// multisample texture, depth compares both ways, and size queries.
layout(local_size_x = 1) in;

layout(std430, set = 0, binding = 1) buffer cp_s0_block {
    uint words[];
} cp_s0;

layout(set = 0, binding = 2) uniform sampler2D tex2d;
layout(set = 0, binding = 3) uniform sampler3D tex3d;
layout(set = 0, binding = 4) uniform samplerCube texCube;
layout(set = 0, binding = 5) uniform sampler2DArray texArray;
layout(set = 0, binding = 6) uniform usamplerBuffer texBuffer;
layout(set = 0, binding = 7) uniform sampler2DMS texMs;
layout(set = 0, binding = 8) uniform sampler2DShadow texShadow;

uint at = 0u;

void put(float value) { cp_s0.words[at++] = floatBitsToUint(value); }
void put4(vec4 value) { put(value.x); put(value.y); put(value.z); put(value.w); }
void putu(uint value) { cp_s0.words[at++] = value; }

void main() {
    put4(texelFetch(tex2d, ivec2(1, 2), 0));                 // 0
    put4(texelFetch(tex2d, ivec2(1, 0), 1));                 // 4
    put(textureLod(tex2d, vec2(0.5, 0.125), 0.0).r);         // 8: halfway between texels 1 and 2 of row 0
    put(textureLod(tex2d, vec2(1.125, 0.125), 0.0).r);       // 9: wraps to texel 0
    put4(textureGather(tex2d, vec2(0.5, 0.5), 0));           // 10
    put4(textureGatherOffset(tex2d, vec2(0.5, 0.5), ivec2(-1, 0), 1)); // 14
    put(texelFetch(tex3d, ivec3(1, 0, 1), 0).r);             // 18
    put(textureLod(tex3d, vec3(0.25, 0.75, 0.75), 0.0).r);   // 19: texel (0, 1, 1)
    put(textureLod(texCube, vec3(1.0, 0.0, 0.0), 0.0).r);    // 20: +X
    put(textureLod(texCube, vec3(-1.0, 0.0, 0.0), 0.0).r);   // -X
    put(textureLod(texCube, vec3(0.0, 1.0, 0.0), 0.0).r);    // +Y
    put(textureLod(texCube, vec3(0.0, -1.0, 0.0), 0.0).r);   // -Y
    put(textureLod(texCube, vec3(0.0, 0.0, 1.0), 0.0).r);    // +Z
    put(textureLod(texCube, vec3(0.0, 0.0, -1.0), 0.0).r);   // 25: -Z
    put(texelFetch(texArray, ivec3(0, 1, 2), 0).r);          // 26
    put(textureLod(texArray, vec3(0.75, 0.25, 1.0), 0.0).r); // 27: texel (1, 0) of layer 1
    putu(texelFetch(texBuffer, 5).r);                        // 28
    put(texelFetch(texMs, ivec2(1, 0), 2).r);                // 29: sample 2
    put(texture(texShadow, vec3(0.25, 0.25, 0.5)));          // 30: 0.5 <= 0.75
    put(texture(texShadow, vec3(0.75, 0.25, 0.5)));          // 31: 0.5 > 0.25
    put4(textureGather(texShadow, vec2(0.5, 0.5), 0.5));     // 32
    ivec2 size = textureSize(tex2d, 1);
    putu(uint(size.x) | uint(size.y) << 16);                 // 36
    putu(uint(textureQueryLevels(tex2d)));                   // 37
    putu(uint(textureSamples(texMs)));                       // 38
    putu(uint(textureSize(texBuffer)));                      // 39
}
