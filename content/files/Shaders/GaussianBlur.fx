// Separable Gaussian blur: NUM_SAMPLES taps of source_texture along x (horizontal
// technique) or y (vertical technique) at bloom_offsets, weighted by bloom_weights.
// The offsets are in texture coordinates; the vertical pass keeps its offset in y.

float bloom_weights[NUM_SAMPLES];
float2 bloom_offsets[NUM_SAMPLES];
texture source_texture;

sampler2D SourceSampler = sampler_state
{
    Texture = <source_texture>;
    MinFilter = Point;
    MagFilter = Point;
    AddressU = Clamp;
    AddressV = Clamp;
};

float4 HorizontalBlur(float2 uv : TEXCOORD0) : COLOR0
{
    float4 sum = 0;
    for (int i = 0; i < NUM_SAMPLES; i++)
        sum += bloom_weights[i] * tex2D(SourceSampler, uv + float2(bloom_offsets[i].x, 0));
    return sum;
}

float4 VerticalBlur(float2 uv : TEXCOORD0) : COLOR0
{
    float4 sum = 0;
    for (int i = 0; i < NUM_SAMPLES; i++)
        sum += bloom_weights[i] * tex2D(SourceSampler, uv + float2(0, bloom_offsets[i].y));
    return sum;
}

technique HorizontalBlurTechnique
{
    pass P0 { PixelShader = compile ps_3_0 HorizontalBlur(); }
}

technique VerticalBlurTechnique
{
    pass P0 { PixelShader = compile ps_3_0 VerticalBlur(); }
}
