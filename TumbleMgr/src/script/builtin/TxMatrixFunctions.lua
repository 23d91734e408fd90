-------------------------------------------------------------------------------
-- Matrix functions
-- A matrix is an array of 16 numbers, four rows of four; a point is a row vector
-- multiplied from the left, so elements 13, 14 and 15 hold the translation.
-------------------------------------------------------------------------------

-- Writes the identity matrix into m.
function MatIdentity(m)
	for i = 1, 16 do
		m[i] = 0
	end
	m[1] = 1
	m[6] = 1
	m[11] = 1
	m[16] = 1
end

-- Copies the 16 elements of mSrc into mDst.
function MatCopy(mSrc, mDst)
	for i = 1, 16 do
		mDst[i] = mSrc[i]
	end
end

-- Writes m1 times m2 into mRes.
function MatMul(m1, m2, mRes)
	local r = {}
	for i = 0, 3 do
		for j = 0, 3 do
			local sum = 0
			for k = 0, 3 do
				sum = sum + m1[i * 4 + k + 1] * m2[k * 4 + j + 1]
			end
			r[i * 4 + j + 1] = sum
		end
	end
	for i = 1, 16 do
		mRes[i] = r[i]
	end
end

-- The identity moved by x, y, z.
function MatBuildByTranslation(x, y, z, m)
	MatIdentity(m)
	m[13] = x
	m[14] = y
	m[15] = z
end

-- Scales by x, y, z along the axes.
function MatBuildByScale(x, y, z, m)
	for i = 1, 16 do
		m[i] = 0
	end
	m[1] = x
	m[6] = y
	m[11] = z
	m[16] = 1
end

-- Rotation by the angle (radians) about the axis x, y, z, used as given.
function MatBuildByRotation(x, y, z, radians, m)
	sinus = math.sin(radians)
	cosinus = math.cos(radians)
	local V = 1 - cosinus
	m[1] = x * x * V + cosinus
	m[2] = x * y * V - z * sinus
	m[3] = x * z * V + y * sinus
	m[4] = 0
	m[5] = y * x * V + z * sinus
	m[6] = y * y * V + cosinus
	m[7] = y * z * V - x * sinus
	m[8] = 0
	m[9] = z * x * V - y * sinus
	m[10] = z * y * V + x * sinus
	m[11] = z * z * V + cosinus
	m[12] = 0
	m[13] = 0
	m[14] = 0
	m[15] = 0
	m[16] = 1
end

-- The point xo, yo, zo transformed by m: x, y, z (0, 0, 0 when w is 0).
function MatTransform(xo, yo, zo, m)
	local x = xo * m[1] + yo * m[5] + zo * m[9] + m[13]
	local y = xo * m[2] + yo * m[6] + zo * m[10] + m[14]
	local z = xo * m[3] + yo * m[7] + zo * m[11] + m[15]
	local w = xo * m[4] + yo * m[8] + zo * m[12] + m[16]
	if w == 0 then
		return 0, 0, 0
	end
	return x / w, y / w, z / w
end
