object A0: T
object A1: T
object A2: T
object A3: T
object A4: T
object A5: T
object A6: T
object A7: T
object A8: T
object A9: T
object A10: T
object A11: T
object A12: T
object A13: T
object A14: T
object A15: T
object A16: T
object A17: T
object A18: T
object A19: T
object A20: T
object A21: T
object A22: T
object A23: T
object A24: T
object A25: T
object A26: T
object A27: T
object A28: T
object A29: T
object A30: T
object A31: T
object A32: T
object A33: T
object A34: T
object A35: T
object A36: T
object A37: T
object A38: T
object A39: T
object A40: T
object A41: T
object A42: T
object A43: T
object A44: T
object A45: T
object A46: T
object A47: T
object A48: T
object A49: T
object A50: T
object A51: T
object A52: T
object A53: T
object A54: T
object A55: T
object A56: T
object A57: T
object A58: T
object A59: T
object A60: T
object A61: T
object A62: T
object A63: T
object A64: T
object A65: T
object A66: T
object A67: T
object A68: T
object A69: T
object A70: T
object A71: T
object A72: T
object A73: T
object A74: T
object A75: T
object A76: T
object A77: T
object A78: T
object A79: T
object A80: T
object A81: T
object A82: T
object A83: T
object A84: T
object A85: T
object A86: T
object A87: T
object A88: T
object A89: T
object A90: T
object A91: T
object A92: T
object A93: T
object A94: T
object A95: T
object A96: T
object A97: T
object A98: T
object A99: T
object A100: T
object A101: T
object A102: T
object A103: T
object A104: T
object A105: T
object A106: T
object A107: T
object A108: T
object A109: T
object A110: T
object A111: T
object A112: T
object A113: T
object A114: T
object A115: T
object A116: T
object A117: T
object A118: T
object A119: T
object A120: T
object A121: T
object A122: T
object A123: T
object A124: T
object A125: T
object A126: T
object A127: T
object A128: T
object A129: T
object A130: T
object A131: T
object A132: T
object A133: T
object A134: T
object A135: T
object A136: T
object A137: T
object A138: T
object A139: T
object A140: T
object A141: T
object A142: T
object A143: T
object A144: T
object A145: T
object A146: T
object A147: T
object A148: T
object A149: T
object A150: T
object A151: T
object A152: T
object A153: T
object A154: T
object A155: T
object A156: T
object A157: T
object A158: T
object A159: T
object A160: T
object A161: T
object A162: T
object A163: T
object A164: T
object A165: T
object A166: T
object A167: T
object A168: T
object A169: T
object A170: T
object A171: T
object A172: T
object A173: T
object A174: T
object A175: T
object A176: T
object A177: T
object A178: T
object A179: T
object A180: T
object A181: T
object A182: T
object A183: T
object A184: T
object A185: T
object A186: T
object A187: T
object A188: T
object A189: T
object A190: T
object A191: T
object A192: T
object A193: T
object A194: T
object A195: T
object A196: T
object A197: T
object A198: T
object A199: T
object A200: T
object A201: T
object A202: T
object A203: T
object A204: T
object A205: T
object A206: T
object A207: T
object A208: T
object A209: T
object A210: T
object A211: T
object A212: T
object A213: T
object A214: T
object A215: T
object A216: T
object A217: T
object A218: T
object A219: T
object A220: T
object A221: T
object A222: T
object A223: T
object A224: T
object A225: T
object A226: T
object A227: T
object A228: T
object A229: T
object A230: T
object A231: T
object A232: T
object A233: T
object A234: T
object A235: T
object A236: T
object A237: T
object A238: T
object A239: T
object A240: T
object A241: T
object A242: T
object A243: T
object A244: T
object A245: T
object A246: T
object A247: T
object A248: T
object A249: T
object A250: T
object A251: T
object A252: T
object A253: T
object A254: T
object A255: T
object A256: T
object A257: T
object A258: T
object A259: T
object A260: T
object A261: T
object A262: T
object A263: T
object A264: T
object A265: T
object A266: T
object A267: T
object A268: T
object A269: T
object A270: T
object A271: T
object A272: T
object A273: T
object A274: T
object A275: T
object A276: T
object A277: T
object A278: T
object A279: T
object A280: T
object A281: T
object A282: T
object A283: T
object A284: T
object A285: T
object A286: T
object A287: T
object A288: T
object A289: T
object A290: T
object A291: T
object A292: T
object A293: T
object A294: T
object A295: T
object A296: T
object A297: T
object A298: T
object A299: T
object A300: T
object A301: T
object A302: T
object A303: T
object A304: T
object A305: T
object A306: T
object A307: T
object A308: T
object A309: T
object A310: T
object A311: T
object A312: T
object A313: T
object A314: T
object A315: T
object A316: T
object A317: T
object A318: T
object A319: T
object A320: T
object A321: T
object A322: T
object A323: T
object A324: T
object A325: T
object A326: T
object A327: T
object A328: T
object A329: T
object A330: T
object A331: T
object A332: T
object A333: T
object A334: T
object A335: T
object A336: T
object A337: T
object A338: T
object A339: T
object A340: T
object A341: T
object A342: T
object A343: T
object A344: T
object A345: T
object A346: T
object A347: T
object A348: T
object A349: T
object A350: T
object A351: T
object A352: T
object A353: T
object A354: T
object A355: T
object A356: T
object A357: T
object A358: T
object A359: T
object A360: T
object A361: T
object A362: T
object A363: T
object A364: T
object A365: T
object A366: T
object A367: T
object A368: T
object A369: T
object A370: T
object A371: T
object A372: T
object A373: T
object A374: T
object A375: T
object A376: T
object A377: T
object A378: T
object A379: T
object A380: T
object A381: T
object A382: T
object A383: T
object A384: T
object A385: T
object A386: T
object A387: T
object A388: T
object A389: T
object A390: T
object A391: T
object A392: T
object A393: T
object A394: T
object A395: T
object A396: T
object A397: T
object A398: T
object A399: T
object A400: T
object A401: T
object A402: T
object A403: T
object A404: T
object A405: T
object A406: T
object A407: T
object A408: T
object A409: T
object A410: T
object A411: T
object A412: T
object A413: T
object A414: T
object A415: T
object A416: T
object A417: T
object A418: T
object A419: T
object A420: T
object A421: T
object A422: T
object A423: T
object A424: T
object A425: T
object A426: T
object A427: T
object A428: T
object A429: T
object A430: T
object A431: T
object A432: T
object A433: T
object A434: T
object A435: T
object A436: T
object A437: T
object A438: T
object A439: T
object A440: T
object A441: T
object A442: T
object A443: T
object A444: T
object A445: T
object A446: T
object A447: T
object A448: T
object A449: T
object A450: T
object A451: T
object A452: T
object A453: T
object A454: T
object A455: T
object A456: T
object A457: T
object A458: T
object A459: T
object A460: T
object A461: T
object A462: T
object A463: T
object A464: T
object A465: T
object A466: T
object A467: T
object A468: T
object A469: T
object A470: T
object A471: T
object A472: T
object A473: T
object A474: T
object A475: T
object A476: T
object A477: T
object A478: T
object A479: T
object A480: T
object A481: T
object A482: T
object A483: T
object A484: T
object A485: T
object A486: T
object A487: T
object A488: T
object A489: T
object A490: T
object A491: T
object A492: T
object A493: T
object A494: T
object A495: T
object A496: T
object A497: T
object A498: T
object A499: T
object A500: T
object A501: T
object A502: T
object A503: T
object A504: T
object A505: T
object A506: T
object A507: T
object A508: T
object A509: T
object A510: T
object A511: T
object A512: T
object A513: T
object A514: T
object A515: T
object A516: T
object A517: T
object A518: T
object A519: T
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
