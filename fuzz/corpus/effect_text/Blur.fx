#include "common.fxh"
texture source_texture;
sampler2D SourceSampler = sampler_state { Texture = <source_texture>; MinFilter = Point; AddressU = Clamp; };
float4 Bright(float2 uv : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(SourceSampler, uv);
    return c * step(threshold, c.r) * scale;
}
float4 Pos(float4 p : POSITION) : POSITION { return p + offsets[1]; }
float4 Blur(float2 uv : TEXCOORD0) : COLOR0 { return weights[0] * tex2D(SourceSampler, uv + offsets[0].xy); }
technique BrightPassTechnique { pass P0 { ZEnable = false; CullMode = None; PixelShader = compile ps_3_0 Bright(); } }
technique BlurTechnique
{
    pass P0 { VertexShader = compile vs_3_0 Pos(); PixelShader = compile ps_3_0 Blur(); ZWriteEnable = 0; }
}
