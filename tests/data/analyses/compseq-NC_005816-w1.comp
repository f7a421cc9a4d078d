#
# Output from 'compseq'
#
# The Expected frequencies are calculated on the (false) assumption that every
# word has equal frequency.
#
# The input sequences are:
#	NC_005816


Word size	1
Total count	9609

#
# Word	Obs Count	Obs Frequency	Exp Frequency	Obs/Exp Frequency
#
A	2792		0.2905609	0.2500000	1.1622437
C	2250		0.2341555	0.2500000	0.9366219
G	2099		0.2184410	0.2500000	0.8737642
T	2468		0.2568425	0.2500000	1.0273702

Other	0		0.0000000	0.0000000	10000000000.0000000
