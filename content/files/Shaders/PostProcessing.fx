// The post-processing pass: the bright pass that extracts the bright parts of the
// scene into the quarter-size bloom texture, and the final composition of scene,
// bloom and shimmer through the optional colour mapping, with or without the fade
// towards black.
//
// The scene and bloom textures hold sRGB-encoded colours (the layers and the blur write
// with sRGB writes on): their samplers decode, so that the passes work on linear colours
// and the final pass's sRGB write encodes them once. The shimmer texture holds offsets,
// written and read as they are. The colour mapping is made over the colours a person
// sees: it is looked up with the sRGB-encoded colour and what it gives is decoded back
// to linear for the final write (a lookup with linear colours crowds the darkest
// colours into its first cell). Every sampler says how it reads: a sampler state an
// effect leaves out keeps what the last draw on that sampler set.

texture source_texture;
texture bloom_texture;
texture shimmer_texture;
texture post_transform_texture;
// Switches as 0 or 1: they stay in the float constants every profile offers.
float shimmer_enable;
float post_transform_enable;
float4 downsample_offsets[8];
float bright_pass_threshold;
float fade_amount;

sampler2D SourceSampler = sampler_state
{
    Texture = <source_texture>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
    SRGBTexture = true;
};

sampler2D BloomSampler = sampler_state
{
    Texture = <bloom_texture>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
    SRGBTexture = true;
};

sampler2D ShimmerSampler = sampler_state
{
    Texture = <shimmer_texture>;
    MinFilter = Point;
    MagFilter = Point;
    AddressU = Clamp;
    AddressV = Clamp;
    SRGBTexture = false;
};

sampler3D TransformSampler = sampler_state
{
    Texture = <post_transform_texture>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
    AddressW = Clamp;
    SRGBTexture = false;
};

// The average of the 4 x 4 texels under a quarter-size texel, less the threshold.
float4 BrightPass(float2 uv : TEXCOORD0) : COLOR0
{
    float4 sum = 0;
    for (int i = 0; i < 8; i++) {
        sum += tex2D(SourceSampler, uv + downsample_offsets[i].xy);
        sum += tex2D(SourceSampler, uv + downsample_offsets[i].zw);
    }
    float4 average = sum / 16;
    return float4(max(average.rgb - bright_pass_threshold, 0), 1);
}

float3 LinearToSrgb(float3 c)
{
    c = saturate(c);
    return lerp(1.055 * pow(c, 1.0 / 2.4) - 0.055, c * 12.92, step(c, 0.0031308));
}

float3 SrgbToLinear(float3 c)
{
    c = saturate(c);
    return lerp(pow((c + 0.055) / 1.055, 2.4), c / 12.92, step(c, 0.04045));
}

float4 Compose(float2 uv)
{
    float2 at = uv;
    if (shimmer_enable > 0.5) {
        float4 shimmer = tex2D(ShimmerSampler, uv);
        at += (shimmer.rg - 0.5) * shimmer.a * 0.05;
    }
    float3 colour = saturate(tex2D(SourceSampler, at).rgb + tex2D(BloomSampler, at).rgb);
    // The mapping holds 16 x 16 x 16 texels, the first and last of each axis at 0 and 1:
    // looked up between the texels' centres.
    if (post_transform_enable > 0.5)
        colour = SrgbToLinear(tex3D(TransformSampler, LinearToSrgb(colour) * (15.0 / 16.0) + 0.5 / 16.0).rgb);
    return float4(colour, 1);
}

float4 PostProcess(float2 uv : TEXCOORD0) : COLOR0
{
    return Compose(uv);
}

float4 PostProcessFade(float2 uv : TEXCOORD0) : COLOR0
{
    float4 colour = Compose(uv);
    return float4(colour.rgb * saturate(fade_amount), 1);
}

technique BrightPassTechnique
{
    pass P0 { PixelShader = compile ps_3_0 BrightPass(); }
}

technique PostProcessTechnique
{
    pass P0 { PixelShader = compile ps_3_0 PostProcess(); }
}

technique PostProcessWithFade
{
    pass P0 { PixelShader = compile ps_3_0 PostProcessFade(); }
}
