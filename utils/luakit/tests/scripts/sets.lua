value = 7
return value
