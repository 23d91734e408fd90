-------------------------------------------------------------------------------
-- Geometry functions
-------------------------------------------------------------------------------

-- Degrees to radians.
function ToRadians(n)
	return n * 3.14159265 / 180.0
end

-- Radians to degrees.
function ToDegrees(n)
	return n / 3.14159265 * 180.0
end

-- The length of the vector x, y, z.
function Magnitude(x, y, z)
	return math.sqrt(x * x + y * y + z * z)
end

-- The vector x, y, z scaled to length 1; unchanged when its length is 0.
function Normalize(x, y, z)
	local length = Magnitude(x, y, z)
	if length > 0 then
		return x / length, y / length, z / length
	end
	return x, y, z
end

-- The distance between the centres of two objects.
function Distance(a, b)
	local ax, ay, az = a:GetCenter()
	local bx, by, bz = b:GetCenter()
	return Magnitude(bx - ax, by - ay, bz - az)
end
