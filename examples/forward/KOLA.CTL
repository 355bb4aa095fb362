HOLLERN.DAT 
FORWARD.OUT 
RETPLT.OUT  
CONPLT.OUT  
HOLLERN CLAY: FUNCTIONS OF THE FITTED COEFFICIENTS          
    3    4    3    1    1    5    0
WCR  WCS  ALPHAN    M    L    KS   
    .00000    .54999    .08649   1.04545    .00000    .500001937.46261
    0    0    0    0    0    0    0
   1.00000   20
