#version 450
// Storage images and a storage texel buffer from the 64 invocations of one
// workgroup: atomics on a 2D image (the old values each add returns are
// marked in the result buffer, so that a lost update shows), a
// compare-and-swap that exactly one invocation wins, loads followed by
// stores of the same image (rgba8 and a texel buffer), stores to a 3D image
// and to layers of an array, and signed atomics on a 1D image; after a
// barrier the first invocation loads what the others stored.
// The xor toggles bits 0-15 three times each.
layout(local_size_x = 64) in;

layout(std430, set = 0, binding = 1) buffer cp_s0_block {
    uint seen[4];
    uint winners;
    uint swapped;
    uint loaded[6];
} cp_s0;

layout(set = 0, binding = 2, r32ui) uniform uimage2D counters;
layout(set = 0, binding = 3, rgba8) uniform image2D picture;
layout(set = 0, binding = 4, r32ui) uniform uimageBuffer texels;
layout(set = 0, binding = 5, r32f) uniform image3D volume;
layout(set = 0, binding = 6, r32ui) uniform uimage2DArray layers;
layout(set = 0, binding = 7, r32i) uniform iimage1D line;

void main() {
    uint i = gl_LocalInvocationIndex;
    uint old = imageAtomicAdd(counters, ivec2(i % 4u, 0), 1u);
    atomicOr(cp_s0.seen[i % 4u], 1u << old);
    imageAtomicMax(counters, ivec2(0, 1), i * 7u);
    imageAtomicMin(counters, ivec2(1, 1), i + 5u);
    imageAtomicOr(counters, ivec2(2, 1), 1u << (i % 32u));
    if (i < 48u) {
        imageAtomicXor(counters, ivec2(3, 1), 1u << (i % 16u));
    }
    imageAtomicAnd(counters, ivec2(0, 2), ~(1u << (i % 32u)) | 0x80000000u);
    if (imageAtomicCompSwap(counters, ivec2(1, 2), 0u, i + 1u) == 0u) {
        atomicAdd(cp_s0.winners, 1u);
    }

    ivec2 pixel = ivec2(i % 4u, i / 4u);
    vec4 colour = vec4(0.0);
    uint word = 0u;
    if (i < 16u) {
        colour = imageLoad(picture, ivec2(3 - pixel.x, pixel.y));
    }
    word = imageLoad(texels, int(63u - i)).r;
    memoryBarrierImage();
    barrier();
    if (i < 16u) {
        imageStore(picture, pixel, colour.bgra);
    }
    imageStore(texels, int(i), uvec4(word * 3u + i));
    if (i < 8u) {
        imageStore(volume, ivec3(i & 1u, (i >> 1) & 1u, i >> 2), vec4(float(i) * 0.5));
        imageAtomicAdd(line, int(i), -int(i));
    }
    if (i < 6u) {
        imageStore(layers, ivec3(i % 2u, 0, i / 2u), uvec4(i * 100u + 7u));
    }
    memoryBarrierImage();
    barrier();
    if (i == 0u) {
        uint winner = imageLoad(counters, ivec2(1, 2)).r;
        cp_s0.swapped = winner >= 1u && winner <= 64u ? 1u : 0u;
        // Which invocation won differs from run to run; the image's words must not.
        imageStore(counters, ivec2(1, 2), uvec4(0xC0DEu));
        cp_s0.loaded[0] = imageLoad(layers, ivec3(1, 0, 2)).r;
        cp_s0.loaded[1] = floatBitsToUint(imageLoad(volume, ivec3(1, 1, 1)).r);
        cp_s0.loaded[2] = uint(imageLoad(line, 7).r);
        cp_s0.loaded[3] = imageLoad(texels, 0).r;
        cp_s0.loaded[4] = packUnorm4x8(imageLoad(picture, ivec2(0, 0)));
        cp_s0.loaded[5] = uint(imageSize(layers).z);
    }
}
