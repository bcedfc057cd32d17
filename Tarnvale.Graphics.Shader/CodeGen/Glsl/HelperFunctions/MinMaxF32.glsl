float Helper_MinimumF32(float x, float y)
{
    return isnan(x) ? y : isnan(y) ? x : min(x, y);
}

float Helper_MaximumF32(float x, float y)
{
    return isnan(x) ? y : isnan(y) ? x : max(x, y);
}