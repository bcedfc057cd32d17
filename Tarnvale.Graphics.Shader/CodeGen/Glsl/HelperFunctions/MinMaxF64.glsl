double Helper_MinimumF64(double x, double y)
{
    return isnan(x) ? y : isnan(y) ? x : min(x, y);
}

double Helper_MaximumF64(double x, double y)
{
    return isnan(x) ? y : isnan(y) ? x : max(x, y);
}